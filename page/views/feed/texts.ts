// The feed's own texts: what the footer says under each feed, and posts cut to a card's length.
import type { Route } from '../../shell/routes';

type FeedRoute = Extract<Route, { name: 'feed' }>;

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
const NOTHING_YET = 'Nothing here yet. Seeds appear as creators upload them.';

/** The line under a feed of n cards. */
export function feedFooter(route: FeedRoute, n: number): string {
  switch (route.src) {
    case 'foryou':
      return n > 0 ? `${counted(n, 'seed', 'seeds')} · you're all caught up` : NOTHING_YET;
    case 'explore':
      if (route.q) return n > 0 ? `${counted(n, 'result', 'results')} for "${route.q}"` : `No results for "${route.q}".`;
      return n > 0 ? 'Top posts on this node. Search by title, text, tag or creator.' : NOTHING_YET;
    case 'following':
      return n > 0
        ? `${counted(n, 'post', 'posts')} from creators you follow`
        : "You're not following anyone yet. Tap Follow on a post or a creator's profile, and their posts show up here.";
    case 'bookmarks':
      return n > 0 ? `${n} bookmarked` : 'Nothing bookmarked yet. Use the star on a post to keep it here.';
    case 'mine':
      return n > 0 ? counted(n, 'post', 'posts') : "You haven't posted yet.";
    case 'user':
      return n > 0 ? counted(n, 'post', 'posts') : `@${route.user} has no posts to show.`;
  }
}

/** The text trimmed and, when longer than n characters, cut to n with "…" as the last. */
export function truncateText(text: string, n: number): string {
  const trimmed = text.trim();
  const chars = Array.from(trimmed);
  if (chars.length <= n) return trimmed;
  return `${chars.slice(0, Math.max(0, n - 1)).join('').trimEnd()}…`;
}

/** A count or amount from the node: 0 when it is missing or not a number. */
export function numberOr0(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}
