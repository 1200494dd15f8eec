// Where the user was in a feed: kept when they open a post from it, used when they come back. The
// feed comes back with the same entries (no reload, no reshuffle), every card at the height it was
// last laid out at, and the card that was first in view at the same distance from the top.
import { perLogin } from '../../social/per-login';
import type { FeedEntry } from './order';

export interface FeedPlace {
  entries: FeedEntry[];
  /** The card first in view (its index), and how far its top was below the column's top. */
  first: number;
  offset: number;
  /** Each card's height in pixels as last laid out. */
  heights: number[];
}

/** The feeds a user may come back to: a few, the latest last. */
const KEPT = 5;
const places = perLogin(() => new Map<string, FeedPlace>());

export function keepPlace(key: string, place: FeedPlace): void {
  const kept = places();
  kept.delete(key);
  kept.set(key, place);
  for (const old of kept.keys()) {
    if (kept.size <= KEPT) break;
    kept.delete(old);
  }
}

/** The place kept for a feed, which a fresh visit to it forgets. */
export function takePlace(key: string, returning: boolean): FeedPlace | undefined {
  const place = places().get(key);
  if (!returning) places().delete(key);
  return returning ? place : undefined;
}

/** The first card whose bottom is below the column's top, with how far its top is from there. */
export function firstInView(column: HTMLElement, cards: readonly HTMLElement[]): { first: number; offset: number } {
  const top = column.getBoundingClientRect().top;
  const first = Math.max(0, cards.findIndex((card) => card.getBoundingClientRect().bottom > top + 1));
  const offset = cards[first] ? cards[first]!.getBoundingClientRect().top - top : 0;
  return { first, offset };
}

/** Scrolls the column so that the card is `offset` pixels below its top again. */
function putBack(column: HTMLElement, card: HTMLElement | undefined, offset: number): void {
  if (!card) return;
  column.scrollTop += card.getBoundingClientRect().top - column.getBoundingClientRect().top - offset;
}

/** What ends holding the place: the user scrolling or acting on their own. */
const OWN_MOVES = ['wheel', 'keydown', 'pointerdown', 'touchstart'] as const;
/** How long the place is held at most while the list settles (pictures, fonts, late heights). */
export const HOLD_MS = 3000;

/**
 * Puts the card back `offset` pixels below the column's top, and keeps it there whenever the screen
 * changes size until the user moves on their own, the hold ends or the signal is aborted.
 */
export function holdPlace(column: HTMLElement, card: HTMLElement | undefined, offset: number, signal: AbortSignal): void {
  if (!card || signal.aborted) return;
  const put = () => putBack(column, card, offset);
  put();
  const watch = new ResizeObserver(put);
  for (const part of column.children) watch.observe(part);
  const stop = () => {
    watch.disconnect();
    clearTimeout(timer);
    for (const type of OWN_MOVES) window.removeEventListener(type, stop, true);
  };
  const timer = setTimeout(stop, HOLD_MS);
  for (const type of OWN_MOVES) window.addEventListener(type, stop, { capture: true, passive: true });
  signal.addEventListener('abort', stop, { once: true });
}

/**
 * Lets cards far from view skip their layout at their real height: heights known from before are
 * set at once, the others once the cards were laid out. A card drawn again later (a picture that
 * came in) is remembered at its new height by the engine itself (`auto`).
 */
export function settleHeights(cards: readonly HTMLElement[], known: readonly number[] = []): () => void {
  const skip = (card: HTMLElement, height: number) => {
    card.style.containIntrinsicSize = `auto ${Math.round(height)}px`;
    card.classList.add('measured');
  };
  cards.forEach((card, at) => {
    const height = known[at];
    if (height !== undefined && height > 0) skip(card, height);
  });
  const unknown = cards.filter((card) => !card.classList.contains('measured'));
  if (unknown.length === 0) return () => {};
  const frame = requestAnimationFrame(() => {
    for (const card of unknown) if (card.isConnected) skip(card, card.getBoundingClientRect().height);
  });
  return () => cancelAnimationFrame(frame);
}
