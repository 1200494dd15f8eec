// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { linkedText, splitLinks, type TextPiece } from '../../../page/ui/linkify';

afterEach(() => {
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

const url = (text: string, href = text): TextPiece => ({ kind: 'url', text, href });
const tag = (name: string): TextPiece => ({ kind: 'tag', text: `#${name}`, tag: name });
const plain = (text: string): TextPiece => ({ kind: 'text', text });

describe('splitLinks', () => {
  it.each<[string, TextPiece[]]>([
    ['no links at all', [plain('no links at all')]],
    ['see https://example.org/a?b=1#c now', [plain('see '), url('https://example.org/a?b=1#c'), plain(' now')]],
    ['end of a sentence: http://a.example/x.', [plain('end of a sentence: '), url('http://a.example/x', 'http://a.example/x'), plain('.')]],
    ['(wiki https://w.example/Foo_(bar)) done', [plain('(wiki '), url('https://w.example/Foo_(bar)'), plain(') done')]],
    ['HTTPS://EXAMPLE.ORG', [url('HTTPS://EXAMPLE.ORG', 'https://example.org/')]],
    ['#sunrise and #été, not a#b, #1 or &#39;', [tag('sunrise'), plain(' and '), tag('été'), plain(', not a#b, #1 or &#39;')]],
    ['tags end at punctuation: #cats!', [plain('tags end at punctuation: '), tag('cats'), plain('!')]],
  ])('%s', (text, pieces) => {
    expect(splitLinks(text)).toEqual(pieces);
  });

  it.each([
    'javascript:alert(1)',
    'data:text/html,<b>x</b>',
    'file:///etc/passwd',
    'xhttps://example.org',
    'http:// nothing',
    'ftp://example.org',
    '<a href="https://example.org">x</a>',
  ])('makes no unsafe or broken link from %s', (text) => {
    const pieces = splitLinks(text);
    expect(pieces.map((piece) => piece.text).join('')).toBe(text);
    for (const piece of pieces) if (piece.kind === 'url') expect(piece.href).toMatch(/^https:\/\/example\.org\//);
  });
});

describe('linkedText', () => {
  it('keeps markup as text and opens addresses outside, tags through the callback', () => {
    const opened = vi.spyOn(window, 'open').mockReturnValue(null);
    const onTag = vi.fn();
    const box = document.createElement('div');
    box.append(...linkedText('<img src=x onerror=alert(1)> https://example.org #art', onTag));
    document.body.append(box);
    expect(box.querySelector('img')).toBeNull();
    expect(box.textContent).toBe('<img src=x onerror=alert(1)> https://example.org #art');
    const [link, tagLink] = [...box.querySelectorAll('a')];
    const outer = vi.fn();
    box.addEventListener('click', outer);
    link!.click();
    expect(opened).toHaveBeenCalledWith('https://example.org/', '_blank', 'noopener');
    tagLink!.click();
    expect(onTag).toHaveBeenCalledWith('art');
    // A link in a card is the link's click, not the card's.
    expect(outer).not.toHaveBeenCalled();
  });
});
