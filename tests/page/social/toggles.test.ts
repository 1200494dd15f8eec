// @vitest-environment happy-dom
// Likes and bookmarks: optimistic, one request at a time per seed, rolled back on failure, and
// never carried from one login into the next.
import { describe, expect, it, vi } from 'vitest';
import { loggedInAsAnn } from '../logged-in';
import { NodeError } from '../../../page/node/errors';
import type { Seed } from '../../../page/node/types';
import { onSeedChange } from '../../../page/social/seed-events';
import { toggleBookmark, toggleLike } from '../../../page/social/toggles';
import { app } from '../../../page/state/app';

const { client, state } = app();
const toast = () => document.getElementById('toast');

function held<T>() {
  let give: (value: T) => void = () => {};
  let fail: (error: unknown) => void = () => {};
  const promise = new Promise<T>((resolve, reject) => {
    give = resolve;
    fail = reject;
  });
  return { promise, give, fail };
}

const seed = (fields: Partial<Seed> = {}): Seed =>
  ({ id: 's1', owner: 'bob', likes: 4, liked: false, views: 0, comments: 0, qav_earned: 0, ...fields });

loggedInAsAnn();

describe('toggleLike', () => {
  it('sends one request for a double click and settles on the count the node answers', async () => {
    const answer = held<{ liked: boolean; like_count: number }>();
    const like = vi.spyOn(client, 'like').mockReturnValue(answer.promise);
    const record = seed();
    const seen: Array<[boolean | undefined, number]> = [];
    const stop = onSeedChange('s1', (s) => seen.push([s.liked, s.likes]));
    const first = toggleLike(record);
    const second = toggleLike(record);
    expect([record.liked, record.likes]).toEqual([true, 5]);
    answer.give({ liked: true, like_count: 9 });
    await Promise.all([first, second]);
    stop();
    expect(like).toHaveBeenCalledTimes(1);
    expect(seen).toEqual([[true, 5], [true, 9]]);
    // The key is free again: the next click sends.
    like.mockResolvedValue({ liked: false, like_count: 8 });
    await toggleLike(record);
    expect([record.liked, record.likes, like.mock.calls.length]).toEqual([false, 8, 2]);
  });

  it('restores both values and shows the error when the node refuses', async () => {
    vi.spyOn(client, 'like').mockRejectedValue(new NodeError(500, 'The node had a problem.'));
    const record = seed({ liked: true, likes: 1 });
    const seen: Array<[boolean | undefined, number]> = [];
    const stop = onSeedChange('s1', (s) => seen.push([s.liked, s.likes]));
    await toggleLike(record);
    stop();
    expect(seen).toEqual([[false, 0], [true, 1]]);
    expect(toast()?.textContent).toBe('The node had a problem.');
    expect(toast()?.classList.contains('error')).toBe(true);
  });

  it('counts a missing like count as 0 and never goes below it', async () => {
    vi.spyOn(client, 'like').mockReturnValue(new Promise(() => {}));
    const unliking = seed({ liked: true, likes: 0 });
    void toggleLike(unliking);
    expect(unliking.likes).toBe(0);
    const uncounted = seed({ id: 's2', likes: undefined as unknown as number });
    void toggleLike(uncounted);
    expect(uncounted.likes).toBe(1);
  });
});

describe('toggleBookmark', () => {
  it.each([
    [false, true, 'Added to your Bookmarks.'],
    [true, false, 'Removed from your Bookmarks.'],
  ])('from %s to the answer %s says so', async (before, after, message) => {
    vi.spyOn(client, 'bookmark').mockResolvedValue({ bookmarked: after });
    const record = seed({ bookmarked: before });
    await toggleBookmark(record);
    expect(record.bookmarked).toBe(after);
    expect(toast()?.textContent).toBe(message);
  });
});

describe('logged out and login changes', () => {
  it.each([
    ['like', toggleLike, 'Log in to like posts.'],
    ['bookmark', toggleBookmark, 'Log in to bookmark posts.'],
  ] as const)('a %s while logged out only shows the hint', async (_name, toggle, hint) => {
    state.clear();
    const like = vi.spyOn(client, 'like');
    const bookmark = vi.spyOn(client, 'bookmark');
    const record = seed();
    await toggle(record);
    expect([like.mock.calls.length, bookmark.mock.calls.length]).toEqual([0, 0]);
    expect([record.liked, record.likes, record.bookmarked]).toEqual([false, 4, undefined]);
    expect(toast()?.textContent).toBe(hint);
  });

  it("drops the previous user's late answer and does not block the next user's like", async () => {
    const answers = [held<{ liked: boolean; like_count: number }>(), held<{ liked: boolean; like_count: number }>()];
    const like = vi.spyOn(client, 'like').mockReturnValueOnce(answers[0]!.promise).mockReturnValueOnce(answers[1]!.promise);
    const ann = seed();
    const annLike = toggleLike(ann);
    await state.begin('cat', 'token-c', false);
    const cats = seed();
    const catLike = toggleLike(cats);
    expect(like).toHaveBeenCalledTimes(2);
    answers[0]!.fail(new NodeError(500, 'late failure'));
    await annLike;
    expect([ann.liked, ann.likes]).toEqual([false, 4]);
    expect(toast()?.textContent ?? '').toBe('');
    answers[1]!.give({ liked: true, like_count: 5 });
    await catLike;
    expect([cats.liked, cats.likes]).toEqual([true, 5]);
  });
});
