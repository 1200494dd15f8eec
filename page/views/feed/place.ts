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
export function putBack(column: HTMLElement, card: HTMLElement | undefined, offset: number): void {
  if (!card) return;
  column.scrollTop += card.getBoundingClientRect().top - column.getBoundingClientRect().top - offset;
}

/**
 * Lets cards far from view skip their layout at their real height: heights known from before are
 * set at once, the others once laid out, and every height follows the card's while it is drawn
 * (pictures, fonts, an opened comment box). Returns what stops the watching.
 */
export function settleHeights(cards: readonly HTMLElement[], known: readonly number[] = []): () => void {
  const skip = (card: HTMLElement, height: number) => {
    card.style.containIntrinsicSize = `auto ${Math.round(height)}px`;
    card.classList.add('measured');
  };
  // Only a card that is drawn tells its real height; a skipped one tells the height it was given.
  const watch = new ResizeObserver((entries) => {
    for (const entry of entries) {
      const card = entry.target as HTMLElement;
      if (card.checkVisibility && !card.checkVisibility({ contentVisibilityAuto: true })) continue;
      const height = entry.borderBoxSize?.[0]?.blockSize ?? card.getBoundingClientRect().height;
      if (height > 0) skip(card, height);
    }
  });
  cards.forEach((card, at) => {
    const height = known[at];
    if (height !== undefined && height > 0) skip(card, height);
    watch.observe(card);
  });
  return () => watch.disconnect();
}
