// @vitest-environment happy-dom
// Cards in the feed: what a block removes, players that belong to their card (built only while it
// is shown, released with it, their media kept through a like), and the texts of a card.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NodeError } from '../../../../page/node/errors';
import type { PlayLinks, Seed } from '../../../../page/node/types';
import { mountShell } from '../../../../page/shell/frame';
import { currentRoute, goHome, showRoute } from '../../../../page/shell/navigation';
import { seedChanged, watchedSeedCount } from '../../../../page/social/seed-events';
import { app } from '../../../../page/state/app';
import { playerCount } from '../../../../page/ui/players';
import '../../../../page/views/feed';

const { client, state } = app();
const flush = async () => {
  for (let n = 0; n < 5; n += 1) await new Promise<void>((resolve) => setTimeout(resolve, 0));
};
const texts = (selector: string) => [...document.querySelectorAll(selector)].map((node) => node.textContent);
const click = (selector: string, at = 0) => document.querySelectorAll<HTMLElement>(selector)[at]!.click();
let unmount: () => void = () => {};

const seed = (id: string, owner: string, fields: Partial<Seed> = {}): Seed =>
  ({ id, owner, likes: 0, views: 0, comments: 0, qav_earned: 0, ...fields });
const video = (id: string, fields: Partial<Seed> = {}) =>
  seed(id, 'vic', { title: 'Clip', content_type: 'video/mp4', full: `/media/${id}.mp4`, thumb: `/thumbs/${id}.jpg`, ...fields });

/** The offscreen observer of the players, to see what it still holds. */
class FakeObserver {
  static all: FakeObserver[] = [];
  readonly targets = new Set<Element>();
  constructor() {
    FakeObserver.all.push(this);
  }
  observe(target: Element) { this.targets.add(target); }
  unobserve(target: Element) { this.targets.delete(target); }
  disconnect() { this.targets.clear(); }
}
const observed = () => FakeObserver.all.reduce((sum, observer) => sum + observer.targets.size, 0);

beforeEach(async () => {
  client.baseUrl = 'http://127.0.0.1:8100';
  FakeObserver.all = [];
  vi.stubGlobal('IntersectionObserver', FakeObserver);
  vi.spyOn(client, 'request').mockRejectedValue(new NodeError(0, 'No node in this test.'));
  vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
  const root = document.createElement('div');
  document.body.appendChild(root);
  unmount = mountShell(root);
  await state.begin('ann', 'token-a', false);
  state.verified = true;
});

afterEach(() => {
  unmount();
  state.clear();
  document.body.replaceChildren();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the card menu', () => {
  it('blocking a creator removes every card of theirs at once and recounts the footer', async () => {
    vi.spyOn(client, 'feed').mockResolvedValue([seed('a', 'bob'), seed('b', 'cat'), seed('c', 'Bob')]);
    vi.spyOn(client, 'block').mockResolvedValue();
    goHome();
    await flush();
    click('article.card .more');
    click('.sheet .btn.danger');
    await flush();
    click('.sheet .btn.danger');
    await flush();
    expect(texts('article.card .who .name')).toEqual(['cat']);
    expect(texts('.screen .end')).toEqual(["1 seed · you're all caught up"]);
  });
});

describe('players in cards', () => {
  it('plays a video where it was, and gives up the stream and the observer when the route is left', async () => {
    vi.spyOn(client, 'feed').mockResolvedValue([video('v')]);
    const players = playerCount();
    goHome();
    await flush();
    expect(texts('article.card .media .tag')).toEqual(['Video']);
    click('article.card .overlay');
    await flush();
    const player = document.querySelector('article.card video')!;
    expect([player.getAttribute('src'), player.getAttribute('poster')]).toEqual(['http://127.0.0.1:8100/media/v.mp4', 'http://127.0.0.1:8100/thumbs/v.jpg']);
    expect([playerCount(), observed()]).toEqual([players + 1, 1]);
    showRoute({ name: 'wallet' });
    // Only the trending panel, which outlives the route, still listens to the seed.
    expect([playerCount(), observed(), player.hasAttribute('src'), watchedSeedCount()]).toEqual([players, 0, false, 1]);
  });

  it('builds no player when the card went away while the play links were asked', async () => {
    let give: (links: PlayLinks) => void = () => {};
    const play = vi.spyOn(client, 'play').mockReturnValue(new Promise((resolve) => { give = resolve; }));
    vi.spyOn(client, 'feed').mockResolvedValue([video('x', { exclusive: true, teaser: '/teasers/x.mp4' })]);
    const players = playerCount();
    goHome();
    await flush();
    click('article.card .overlay');
    expect(play).toHaveBeenCalled();
    showRoute({ name: 'wallet' });
    give({ stream: '/stream/x.m3u8' });
    await flush();
    expect([document.querySelectorAll('video').length, playerCount(), observed()]).toEqual([0, players, 0]);
  });

  it('a like while the video plays changes the action row only', async () => {
    const shown = video('v', { likes: 2 });
    vi.spyOn(client, 'feed').mockResolvedValue([shown]);
    vi.spyOn(client, 'like').mockResolvedValue({ liked: true, like_count: 3 });
    goHome();
    await flush();
    click('article.card .overlay');
    await flush();
    const player = document.querySelector('article.card video')!;
    Object.defineProperty(player, 'paused', { value: false });
    click('article.card .like');
    await flush();
    expect(document.querySelector('article.card video')).toBe(player);
    expect(texts('article.card .like')).toEqual(['♥ 3']);
  });

  it.each<[string, Partial<Seed>, string, string]>([
    ['logged-out teaser', { exclusive: true, teaser: '/teasers/t.mp4', teaser_seconds: 8 }, '8s preview', '▶ Play 8-second teaser'],
    ['plain video', {}, 'Video', '▶ Play video'],
  ])('%s: its tag and play button', async (_case, fields, tag, title) => {
    state.clear();
    vi.spyOn(client, 'feed').mockResolvedValue([video('t', fields)]);
    goHome();
    await flush();
    expect([texts('article.card .tag')[0], document.querySelector('article.card .overlay')?.getAttribute('title')]).toEqual([tag, title]);
  });

  it('an audio card nobody played is drawn again after an edit, showing the new title', async () => {
    const tune = seed('a', 'amy', { title: 'Old', content_type: 'audio/mpeg', full: '/media/a.mp3' });
    vi.spyOn(client, 'feed').mockResolvedValue([tune]);
    goHome();
    await flush();
    tune.title = 'New';
    seedChanged(tune);
    expect(texts('article.card h3')).toEqual(['New']);
  });

  it('a teaser is a preview: playing it reports no view', async () => {
    state.verified = false;
    state.phoneRequired = true;
    const played = vi.spyOn(client, 'played').mockResolvedValue({});
    vi.spyOn(client, 'feed').mockResolvedValue([video('t', { exclusive: true, full: undefined, teaser: '/teasers/t.mp4' })]);
    goHome();
    await flush();
    click('article.card .overlay');
    await flush();
    const players = document.querySelectorAll('article.card video');
    Object.defineProperty(players[0], 'currentTime', { value: 5 });
    players[0]!.dispatchEvent(new Event('timeupdate'));
    await flush();
    expect(played).not.toHaveBeenCalled();
  });

  it('a double click on an exclusive card asks for its play links once and builds one player', async () => {
    let give: (links: PlayLinks) => void = () => {};
    const play = vi.spyOn(client, 'play').mockReturnValue(new Promise((resolve) => { give = resolve; }));
    vi.spyOn(client, 'feed').mockResolvedValue([video('d', { exclusive: true, full: undefined })]);
    const before = playerCount();
    goHome();
    await flush();
    click('article.card .overlay');
    click('article.card .overlay');
    give({ full: '/media/d.mp4' });
    await flush();
    expect([play.mock.calls.length, document.querySelectorAll('article.card video').length, playerCount()]).toEqual([1, 1, before + 1]);
  });

  it('an exclusive audio card has no player: the record carries no file to play', async () => {
    vi.spyOn(client, 'feed').mockResolvedValue([seed('a', 'amy', { exclusive: true, content_type: 'audio/mpeg', thumb: '/thumbs/a.jpg' })]);
    goHome();
    await flush();
    expect([document.querySelectorAll('article.card audio').length, texts('article.card a.gold')]).toEqual([0, ['Read the full post →']]);
  });

  it('an exclusive video without a teaser says so instead of playing', async () => {
    vi.spyOn(client, 'play').mockRejectedValue(new NodeError(403, 'Verify your phone.'));
    vi.spyOn(client, 'feed').mockResolvedValue([video('n', { exclusive: true, full: undefined })]);
    goHome();
    await flush();
    click('article.card .overlay');
    await flush();
    expect(texts('article.card .note')).toEqual(["The teaser isn't ready yet."]);
    expect(document.querySelectorAll('video').length).toBe(0);
  });
});

describe('card texts', () => {
  it('shows a text seed whose title is its first line once, badges exclusives, and names reposts', async () => {
    vi.spyOn(client, 'feed').mockResolvedValue([
      seed('t', 'tom', { title: 'Hello there', description: 'Hello there\nSecond line', content_type: 'text/plain' }),
      seed('r', 'rex', { title: 'Mine now', description: 'x'.repeat(300), full: '/m/r.jpg', content_type: 'image/jpeg', repost_of: { owner: 'amy' } }),
      seed('e', 'eve', { title: 'Secret', exclusive: true, content_type: 'text/plain', edited_at: 1_700_000_000 }),
    ]);
    goHome();
    await flush();
    expect(texts('article.card h3')).toEqual(['Mine now', 'Secret']);
    expect(texts('article.card .text')[0]).toBe('Hello there\nSecond line');
    expect(texts('article.card .text')[1]).toHaveLength(200);
    expect(texts('article.card .repost')).toEqual(['Repost of @amy. Credit goes to the original.']);
    expect(texts('article.card .badge.exclusive')).toEqual(['★ Exclusive to the QAV Network']);
    expect(texts('article.card a.small')).toEqual(['· Edited']);
  });
});

describe('the comment box of a card', () => {
  it('takes clicks into its field and on its comments without opening the seed', async () => {
    vi.spyOn(client, 'feed').mockResolvedValue([seed('c', 'cat', { title: 'Talk', content_type: 'text/plain', description: 'Talk' })]);
    vi.spyOn(client, 'comments').mockResolvedValue([{ owner: 'dan', text: 'Nice one', created_at: 1_700_000_000 }] as never);
    goHome();
    await flush();
    click('article.card .actions .comments');
    await flush();
    click('article.card .inline-comments input');
    click('article.card .inline-comments .comment .text');
    expect(currentRoute().name).toBe('feed');
    click('article.card .text');
    expect(currentRoute().name).toBe('seed');
  });
});
