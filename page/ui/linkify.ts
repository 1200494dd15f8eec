// Web addresses and #tags in what users wrote, as links. The text is only ever split and put into
// text nodes: nothing of it is read as markup, and only http and https addresses become links.
import { el } from './dom';
import { openExternal } from './external';

export type TextPiece =
  | { kind: 'text'; text: string }
  | { kind: 'url'; text: string; href: string }
  | { kind: 'tag'; text: string; tag: string };

// An address runs to the next space or quote; a tag is "#" and letters, digits or "_" after a
// space or the start, with one letter at least (so "#1" stays a number).
const PIECE = /\bhttps?:\/\/[^\s<>"'`]+|(?<![\p{L}\p{N}_&#/])#[\p{L}\p{N}_]*\p{L}[\p{L}\p{N}_]*/giu;
const TRAILING = /[.,;:!?'"»]+$/;

/** The address without the punctuation that ends the sentence around it ("(see https://a.b/x)."). */
function trimAddress(raw: string): string {
  let text = raw.replace(TRAILING, '');
  while (/[)\]}]$/.test(text) && unbalanced(text)) text = text.slice(0, -1).replace(TRAILING, '');
  return text;
}

function unbalanced(text: string): boolean {
  const close = text.at(-1) ?? '';
  const open = { ')': '(', ']': '[', '}': '{' }[close] ?? '';
  return text.split(close).length > text.split(open).length;
}

/** The address as a link target: http and https with a host only, else null. */
export function safeHref(text: string): string | null {
  try {
    const url = new URL(text);
    return (url.protocol === 'http:' || url.protocol === 'https:') && url.hostname ? url.href : null;
  } catch {
    return null;
  }
}

/** Splits a text into plain runs, addresses and tags; joined, the pieces' texts give the text back. */
export function splitLinks(text: string): TextPiece[] {
  const pieces: TextPiece[] = [];
  let plain = '';
  let at = 0;
  for (const match of text.matchAll(PIECE)) {
    const start = match.index;
    const raw = match[0].startsWith('#') ? match[0] : trimAddress(match[0]);
    const href = raw.startsWith('#') ? null : safeHref(raw);
    if (!raw.startsWith('#') && !href) continue;
    plain += text.slice(at, start);
    if (plain) pieces.push({ kind: 'text', text: plain });
    plain = '';
    pieces.push(href ? { kind: 'url', text: raw, href } : { kind: 'tag', text: raw, tag: raw.slice(1) });
    at = start + raw.length;
  }
  plain += text.slice(at);
  if (plain) pieces.push({ kind: 'text', text: plain });
  return pieces;
}

/** The text as nodes: addresses open in the system's browser, tags call onTag with the tag. */
export function linkedText(text: string, onTag: (tag: string) => void): Node[] {
  return splitLinks(text).map((piece) => {
    if (piece.kind === 'text') return document.createTextNode(piece.text);
    const open = piece.kind === 'url' ? () => void openExternal(piece.href) : () => onTag(piece.tag);
    const href = piece.kind === 'url' ? piece.href : '#';
    const link = el(piece.kind === 'url' ? 'a.textlink' : 'a.textlink.tag', { href, rel: 'noopener noreferrer' }, piece.text);
    link.addEventListener('click', (event) => {
      event.preventDefault();
      // A link inside a card opens the link, not the card.
      event.stopPropagation();
      open();
    });
    // A middle click would leave the app for the address; it opens it like a click instead.
    link.addEventListener('auxclick', (event) => {
      if (event.button !== 1) return;
      event.preventDefault();
      event.stopPropagation();
      open();
    });
    return link;
  });
}
