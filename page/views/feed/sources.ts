// Where each feed's seeds come from, and which feeds need a login.
import type { Seed } from '../../node/types';
import { app } from '../../state/app';
import type { FeedRoute } from './head';
import { topPosts } from './order';

/** What a logged-out user is told instead of a feed that needs a login. */
export const LOGIN_PROMPTS: Partial<Record<FeedRoute['src'], string>> = {
  following: 'Log in to follow creators and see their posts here.',
  bookmarks: 'Log in to keep posts in your Bookmarks.',
  mine: 'Log in to see this page.',
};

export function loadSeeds(route: FeedRoute, signal: AbortSignal): Promise<Seed[]> {
  const { client } = app();
  switch (route.src) {
    case 'foryou':
      return client.feed(signal);
    case 'following':
      return client.followingFeed(signal);
    case 'bookmarks':
      return client.bookmarks(signal);
    case 'mine':
      return client.mine(signal);
    case 'user':
      return client.userSeeds(route.user, signal);
    case 'explore':
      return route.q ? client.search(route.q, signal) : client.feed(signal).then(topPosts);
  }
}
