// Likes and bookmarks: shown at once, sent, and put back with an error toast when the node refuses.
import { errorText } from '../node/errors';
import type { Seed } from '../node/types';
import { app } from '../state/app';
import { showToast } from '../ui/toast';
import { perLogin } from './per-login';
import { seedChanged } from './seed-events';

/** Keys "like:{id}" and "mark:{id}" of this login's requests under way. */
const inFlight = perLogin(() => new Set<string>());

/** Whether this login's like ('like') or bookmark ('mark') of the seed is being sent. */
export function toggleUnderWay(key: 'like' | 'mark', id: string): boolean {
  return inFlight().has(`${key}:${id}`);
}

interface Toggle<A> {
  key: 'like' | 'mark';
  loginHint: string;
  /** Changes the record as the user asked; returns what puts it back. */
  flip(seed: Seed): () => void;
  send(id: string): Promise<A>;
  /** Takes in the node's answer. */
  settle(seed: Seed, answer: A): void;
}

async function runToggle<A>(seed: Seed, toggle: Toggle<A>): Promise<void> {
  const state = app().state;
  if (!state.loggedIn) {
    showToast(toggle.loginHint);
    return;
  }
  const pending = inFlight();
  const key = `${toggle.key}:${seed.id}`;
  // A second click while the first is under way would send a second toggle and undo the first.
  if (pending.has(key)) return;
  pending.add(key);
  const login = state.loginSignal;
  const restore = toggle.flip(seed);
  seedChanged(seed);
  try {
    const answer = await toggle.send(seed.id);
    // The user who asked is gone: what the node said about them is nobody's business now.
    if (login.aborted) restore();
    else toggle.settle(seed, answer);
  } catch (error) {
    restore();
    if (!login.aborted) showToast(errorText(error), true);
  } finally {
    pending.delete(key);
    seedChanged(seed);
  }
}

const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function toggleLike(seed: Seed): Promise<void> {
  return runToggle(seed, {
    key: 'like',
    loginHint: 'Log in to like posts.',
    flip(record) {
      const { liked, likes } = record;
      record.liked = !liked;
      record.likes = Math.max(0, count(likes) + (record.liked ? 1 : -1));
      return () => {
        record.liked = liked;
        record.likes = likes;
      };
    },
    send: (id) => app().client.like(id),
    settle(record, answer) {
      if (typeof answer?.liked === 'boolean') record.liked = answer.liked;
      if (typeof answer?.like_count === 'number') record.likes = answer.like_count;
    },
  });
}

export function toggleBookmark(seed: Seed): Promise<void> {
  return runToggle(seed, {
    key: 'mark',
    loginHint: 'Log in to bookmark posts.',
    flip(record) {
      const { bookmarked } = record;
      record.bookmarked = !bookmarked;
      return () => {
        record.bookmarked = bookmarked;
      };
    },
    send: (id) => app().client.bookmark(id),
    settle(record, answer) {
      if (typeof answer?.bookmarked === 'boolean') record.bookmarked = answer.bookmarked;
      showToast(record.bookmarked ? 'Added to your Bookmarks.' : 'Removed from your Bookmarks.');
    },
  });
}
