// The feed's order and texts: owners spread out, sponsored posts after their hosts, one record per
// seed id, and the footer under every feed.
import { describe, expect, it } from 'vitest';
import type { Seed } from '../../../../page/node/types';
import type { Route } from '../../../../page/shell/routes';
import { feedEntries, placeSponsored, spreadOwners, topPosts } from '../../../../page/views/feed/order';
import { feedFooter, truncateText } from '../../../../page/views/feed/texts';

let next = 0;
const seed = (owner: string, fields: Partial<Seed> = {}): Seed =>
  ({ id: `s${(next += 1)}`, owner, likes: 0, views: 0, comments: 0, qav_earned: 0, ...fields });
const owners = (seeds: Seed[]) => seeds.map((s) => s.owner).join(',');
const sponsored = (host: string, fields: Partial<Seed> = {}) =>
  seed('ads', { ad: { label: 'Sponsored', token: `ad|1|${host}|r|mac` }, ...fields });

describe('spreadOwners', () => {
  it.each([
    ['A,A,A,B,A,A,A,C', 'A,A,B,A,A,C,A,A'],
    ['A,A,A,A', 'A,A,A,A'],
    ['A,a,A,B', 'A,a,B,A'],
    ['A,B,B,B,B', 'A,B,B,B,B'],
    ['', ''],
  ])('%s becomes %s', (given, expected) => {
    const seeds = given === '' ? [] : given.split(',').map((owner) => seed(owner));
    expect(owners(spreadOwners(seeds))).toBe(expected);
    expect(seeds.map((s) => s.owner).join(',')).toBe(given);
  });

  it('keeps the order of the moved seeds and honours another run length', () => {
    const seeds = ['A', 'A', 'B', 'C'].map((owner) => seed(owner));
    expect(owners(spreadOwners(seeds, 1))).toBe('A,B,A,C');
  });
});

describe('placeSponsored', () => {
  it('puts each sponsored seed right after its host and leaves out one without a host', () => {
    const [a, b] = [seed('ann'), seed('bob')];
    const first = sponsored(a.id, { id: 'p1' });
    const second = sponsored(a.id, { id: 'p2' });
    const orphan = sponsored('gone', { id: 'p3' });
    const placed = placeSponsored([a, b], [first, second, orphan]);
    expect(placed.map((s) => s.id)).toEqual([a.id, 'p2', 'p1', b.id]);
  });

  it('never hosts an ad on another sponsored entry', () => {
    const a = seed('ann');
    const copy = { ...a, ad: { token: 'ad|1|x|r|m' } };
    expect(placeSponsored([copy], [sponsored(a.id)]).length).toBe(1);
  });
});

describe('feedEntries', () => {
  it('gives a sponsored copy the record of its plain seed but its own ad, and shows a repeated plain seed once', () => {
    const plain = seed('ann', { likes: 3 });
    const host = seed('bob');
    const copyOne = { ...plain, ad: { label: 'Sponsored', token: `ad|1|${host.id}|a|m` } };
    const copyTwo = { ...plain, ad: { label: 'Sponsored', token: `ad|2|${host.id}|b|m` } };
    const entries = feedEntries([copyOne, plain, host, copyTwo, { ...plain }]);
    expect(entries.map((e) => [e.seed === plain || e.seed === host, e.ad?.token ?? ''])).toEqual([
      [true, copyOne.ad.token],
      [true, ''],
      [true, ''],
      [true, copyTwo.ad.token],
    ]);
    expect(entries[0]!.seed).toBe(entries[1]!.seed);
  });
});

it('explore without a search shows the 50 most liked, then most viewed', () => {
  const seeds = Array.from({ length: 60 }, (_, n) => seed('ann', { likes: n % 3, views: n }));
  const top = topPosts(seeds);
  expect(top.length).toBe(50);
  expect(top.slice(0, 3).map((s) => [s.likes, s.views])).toEqual([[2, 59], [2, 56], [2, 53]]);
});

describe('feedFooter', () => {
  type FeedRoute = Extract<Route, { name: 'feed' }>;
  it.each<[FeedRoute, number, string]>([
    [{ name: 'feed', src: 'foryou' }, 7, "7 seeds · you're all caught up"],
    [{ name: 'feed', src: 'foryou' }, 0, 'Nothing here yet. Seeds appear as creators upload them.'],
    [{ name: 'feed', src: 'explore', q: 'cube' }, 1, '1 result for "cube"'],
    [{ name: 'feed', src: 'explore', q: 'cube' }, 3, '3 results for "cube"'],
    [{ name: 'feed', src: 'explore', q: 'cube' }, 0, 'No results for "cube".'],
    [{ name: 'feed', src: 'explore' }, 9, 'Top posts on this node. Search by title, text, tag or creator.'],
    [{ name: 'feed', src: 'explore' }, 0, 'Nothing here yet. Seeds appear as creators upload them.'],
    [{ name: 'feed', src: 'following' }, 4, '4 posts from creators you follow'],
    [{ name: 'feed', src: 'following' }, 0,
      "You're not following anyone yet. Tap Follow on a post or a creator's profile, and their posts show up here."],
    [{ name: 'feed', src: 'bookmarks' }, 2, '2 bookmarked'],
    [{ name: 'feed', src: 'bookmarks' }, 0, 'Nothing bookmarked yet. Use the star on a post to keep it here.'],
    [{ name: 'feed', src: 'mine' }, 5, '5 posts'],
    [{ name: 'feed', src: 'mine' }, 0, "You haven't posted yet."],
    [{ name: 'feed', src: 'user', user: 'bob' }, 1, '1 post'],
    [{ name: 'feed', src: 'user', user: 'bob' }, 0, '@bob has no posts to show.'],
  ])('%j with %i cards', (route, n, text) => {
    expect(feedFooter(route, n)).toBe(text);
  });
});

it.each([
  ['  short  ', 10, 'short'],
  ['exactly10!', 10, 'exactly10!'],
  ['a long sentence here', 10, 'a long se…'],
  ['trailing   blanks go', 10, 'trailing…'],
  ['😀😀😀😀😀', 3, '😀😀…'],
])('truncateText(%j, %i)', (text, n, cut) => {
  expect(truncateText(text, n)).toBe(cut);
});
