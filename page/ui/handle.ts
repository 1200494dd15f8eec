// "@owner · 3h": the handle and the time of a post or comment. A long name is cut short within
// its box; the time always shows.
import { el } from './dom';
import { timeAgo } from './format';

export function handleLabel(owner: string, t: number | string | null | undefined): HTMLSpanElement {
  const ago = timeAgo(t);
  return el('span.handle', el('span.clip', `@${owner}`), ago ? el('span.time', ` · ${ago}`) : null);
}
