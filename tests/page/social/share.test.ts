// @vitest-environment happy-dom
// Sharing: which services are offered, which node links are opened, and what each choice copies,
// saves, opens and tells the user.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Seed } from '../../../page/node/types';
import { copySeedLink, shareOnX } from '../../../page/social/links';
import { saveTeaser, shareInfo, shareSeed, shareTargets } from '../../../page/social/share';
import { app } from '../../../page/state/app';

const native = vi.hoisted(() => ({ inShell: false, android: false, saved: vi.fn(), shared: vi.fn() }));
vi.mock('../../../page/native/flags', () => ({
  get IN_SHELL() { return native.inShell; },
  get IS_ANDROID() { return native.android; },
}));
vi.mock('../../../page/native/share', () => ({ saveTeaserFile: native.saved, shareNatively: native.shared }));

const { client } = app();
let opened: string[] = [];
let copied: string[] = [];
let openWorks = true;

const posted = (fields: Partial<Seed> = {}): Seed =>
  ({ id: 'abcdef0123456789', owner: 'ann', title: 'Sunrise', likes: 0, views: 0, comments: 0, qav_earned: 0, ...fields });

const LINKS = {
  text: 'Sunrise by ann',
  url: 'https://node.qav.network/p/abc',
  x: 'https://x.com/intent/post?text=from-node',
  linkedin: 'https://www.linkedin.com/feed/?shareActive=true',
  substack: 'https://substack.com/notes',
};

beforeEach(() => {
  client.baseUrl = 'http://127.0.0.1:8100';
  opened = [];
  copied = [];
  openWorks = true;
  native.inShell = false;
  native.android = false;
  native.saved.mockReset();
  native.shared.mockReset();
  const open = (url: unknown) => {
    if (!openWorks) throw new Error('blocked');
    opened.push(String(url));
  };
  vi.spyOn(window, 'open').mockImplementation((url) => {
    open(url);
    return null;
  });
  // Inside the shell the system browser opens links through the bridge.
  window.__QAV__ = {
    invoke: async (command, args) => (command === 'plugin:opener|open_url' ? open(args?.url) : Promise.reject(new Error(command))),
    channel: () => 0,
    release: () => {},
  };
  vi.spyOn(navigator.clipboard, 'writeText').mockImplementation(async (text) => {
    copied.push(text);
  });
});

afterEach(() => {
  delete window.__QAV__;
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

describe('shareInfo and shareTargets', () => {
  it.each<[string, Partial<Seed>, string[], string]>([
    ['no share members: X with a built intent', {}, ['x'], 'https://x.com/intent/post?text=&url='],
    ['all links', { share: LINKS }, ['x', 'linkedin', 'substack'], LINKS.x],
    ['the older x_post member', { x_post: { text: 'hi there', url: 'https://q/p/1', intent: 'https://twitter.com/intent/tweet?x=1' } },
      ['x'], 'https://twitter.com/intent/tweet?x=1'],
    ['links to other hosts or schemes are not offered', {
      share: { ...LINKS, x: 'https://x.com.evil.example/intent', linkedin: 'http://www.linkedin.com/', substack: 'javascript:alert(1)' },
    }, ['x'], `https://x.com/intent/post?text=${encodeURIComponent(LINKS.text)}&url=${encodeURIComponent(LINKS.url)}`],
    ['a look-alike with credentials', { share: { ...LINKS, x: 'https://x.com@evil.example/', substack: 'https://evil.example/?substack.com' } },
      ['x', 'linkedin'], `https://x.com/intent/post?text=${encodeURIComponent(LINKS.text)}&url=${encodeURIComponent(LINKS.url)}`],
  ])('%s', (_case, fields, targets, x) => {
    const seed = posted(fields);
    expect(shareTargets(seed)).toEqual(targets);
    expect(shareInfo(seed).x).toBe(x);
  });
});

describe('shareSeed on the desktop', () => {
  it('X and LinkedIn copy only the text and save the teaser for X', async () => {
    native.inShell = true;
    native.saved.mockResolvedValue('C:\\Users\\ann\\Videos\\QAV\\Sunrise-teaser.mp4');
    const results = await shareSeed(posted({ share: LINKS, teaser: '/teasers/abc.mp4' }), ['x', 'linkedin']);
    expect(copied).toEqual([LINKS.text]);
    expect(native.saved).toHaveBeenCalledWith({ baseUrl: 'http://127.0.0.1:8100', path: '/teasers/abc.mp4', fileName: 'Sunrise' });
    expect(opened).toEqual([LINKS.x, LINKS.linkedin]);
    expect(results).toEqual([
      { target: 'x', note: 'Opened X. The teaser is saved in C:\\Users\\ann\\Videos\\QAV: attach it to the post.' },
      { target: 'linkedin', note: 'Text copied: paste it into LinkedIn as the caption.' },
    ]);
  });

  it('with Substack copies text and link, and a failed teaser leaves the folder out', async () => {
    native.inShell = true;
    native.saved.mockRejectedValue('not a teaser');
    const results = await shareSeed(posted({ title: '', share: LINKS, teaser: '/teasers/abc.mp4' }), ['x', 'linkedin', 'substack']);
    expect(native.saved.mock.calls[0]?.[0].fileName).toBe('QAV-abcdef012345');
    expect(copied).toEqual([`${LINKS.text}\n${LINKS.url}`]);
    expect(results.map((result) => result.note)).toEqual([
      'Opened X with the text and link.',
      'Opened LinkedIn: paste the copied text as the caption (leave out the link).',
      'Text and link copied: paste them into a new Substack Note.',
    ]);
  });

  it('reports services that would not open, and gives nothing for a chosen service without a link', async () => {
    openWorks = false;
    const results = await shareSeed(posted({ share: { ...LINKS, substack: '' } }), ['x', 'linkedin', 'substack']);
    expect(results).toEqual([
      { target: 'x', note: "Couldn't open X." },
      { target: 'linkedin', note: "Couldn't open LinkedIn." },
    ]);
  });

  it('outside the shell saves no teaser', async () => {
    expect(await saveTeaser(posted({ teaser: '/teasers/abc.mp4' }))).toBe('');
    expect(native.saved).not.toHaveBeenCalled();
  });
});

describe('shareSeed on a phone', () => {
  it('hands everything to the share sheet, and falls back to the desktop way when it fails', async () => {
    native.inShell = true;
    native.android = true;
    native.shared.mockResolvedValueOnce(true).mockRejectedValueOnce('the share sheet is Android-only');
    const seed = posted({ share: LINKS, teaser: '/teasers/abc.mp4' });
    expect(await shareSeed(seed, ['x', 'substack'])).toEqual([
      { target: 'x', note: 'Pick X, Substack in the share sheet: the teaser clip, text and link are attached.' },
    ]);
    expect(native.shared).toHaveBeenCalledWith({
      text: `${LINKS.text}\n${LINKS.url}`, baseUrl: 'http://127.0.0.1:8100', teaser: '/teasers/abc.mp4', fileName: 'Sunrise',
    });
    expect(opened).toEqual([]);
    const fallback = await shareSeed(seed, ['substack']);
    expect(fallback).toEqual([{ target: 'substack', note: 'Text and link copied: paste them into a new Substack Note.' }]);
  });
});

describe('copySeedLink and shareOnX', () => {
  it('copies the public link', async () => {
    await copySeedLink(posted());
    expect(copied).toEqual(['https://node.qav.network/p/abcdef0123456789']);
    expect(document.getElementById('toast')?.textContent).toBe('Link copied to the clipboard.');
  });

  it.each<[string, Partial<Seed>, string]>([
    ['with an owner', {}, 'Sunrise by ann on QAV'],
    ['without a title or owner', { title: '', owner: '' }, 'a seed on QAV'],
  ])('opens X with the text %s', async (_case, fields, text) => {
    await shareOnX(posted(fields));
    const url = new URL(opened[0]!);
    expect([url.origin + url.pathname, url.searchParams.get('text'), url.searchParams.get('url')])
      .toEqual(['https://x.com/intent/post', text, 'https://node.qav.network/p/abcdef0123456789']);
    expect(document.getElementById('toast')?.textContent).toBe('Opened X to share.');
  });

  it('copies the link instead when X would not open', async () => {
    openWorks = false;
    await shareOnX(posted());
    expect(copied).toEqual(['https://node.qav.network/p/abcdef0123456789']);
    expect(document.getElementById('toast')?.textContent).toBe("Couldn't open X, so the link was copied instead.");
  });
});
