// @vitest-environment happy-dom
// The feed route in a document, with the node client's calls answered by the test: login prompts,
// load failures, shared records across cards, the ad watch, comments, the profile head and the
// side panel.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NodeError } from '../../../../page/node/errors';
import type { Seed } from '../../../../page/node/types';
import { afterLogin } from '../../../../page/shell/after-login';
import { mountShell } from '../../../../page/shell/frame';
import { currentRoute, goHome, showRoute } from '../../../../page/shell/navigation';
import { renderSidePanel } from '../../../../page/shell/side-panel';
import { app } from '../../../../page/state/app';
import { coinsMoved } from '../../../../page/state/balances';
import '../../../../page/views/feed';

const { client, state } = app();
const flush = async () => {
  for (let n = 0; n < 5; n += 1) await new Promise<void>((resolve) => setTimeout(resolve, 0));
};
const texts = (selector: string) => [...document.querySelectorAll(selector)].map((node) => node.textContent);
const footer = () => document.querySelector('.centre .screen > div.empty, .centre .screen > div.end');
let unmount: () => void = () => {};

const seed = (id: string, owner: string, fields: Partial<Seed> = {}): Seed =>
  ({ id, owner, title: `Post ${id}`, content_type: 'text/plain', likes: 1, views: 2, comments: 0, qav_earned: 0, ...fields });

/** Intersection observers the test reports to by hand. */
class FakeObserver {
  static all: FakeObserver[] = [];
  connected = true;
  readonly targets: Element[] = [];
  constructor(readonly report: (entries: Partial<IntersectionObserverEntry>[]) => void) {
    FakeObserver.all.push(this);
  }
  observe(target: Element) { this.targets.push(target); }
  disconnect() { this.connected = false; }
  show(ratio: number) { if (this.connected) this.report([{ isIntersecting: ratio > 0, intersectionRatio: ratio, target: this.targets[0]! }]); }
}

beforeEach(() => {
  client.baseUrl = 'http://127.0.0.1:8100';
  FakeObserver.all = [];
  vi.stubGlobal('IntersectionObserver', FakeObserver);
  // Whatever a test does not answer fails as an unreachable node would.
  vi.spyOn(client, 'request').mockRejectedValue(new NodeError(0, 'No node in this test.'));
  vi.spyOn(client, 'podtStats').mockResolvedValue({});
  const root = document.createElement('div');
  document.body.appendChild(root);
  unmount = mountShell(root);
});

afterEach(() => {
  unmount();
  state.clear();
  document.body.replaceChildren();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('feeds that need a login', () => {
  it.each([
    ['following', 'Log in to follow creators and see their posts here.'],
    ['bookmarks', 'Log in to keep posts in your Bookmarks.'],
    ['mine', 'Log in to see this page.'],
  ] as const)('%s while logged out prompts and asks the node nothing', (src, prompt) => {
    const request = vi.spyOn(client, 'request');
    showRoute({ name: 'feed', src });
    expect(footer()?.textContent).toBe(`${prompt}Log in`);
    if (src === 'mine') expect(document.querySelector('.pagehead')?.textContent).toBe('←Your posts');
    expect(request.mock.calls.map((call) => call[1]).filter((path) => path !== '/podt/stats')).toEqual([]);
    (footer()?.querySelector('button') as HTMLButtonElement).click();
    expect(currentRoute()).toEqual({ name: 'login', back: { name: 'feed', src } });
  });
});

describe('loading', () => {
  it('shows the failure with Try again, which loads the feed anew', async () => {
    const feed = vi.spyOn(client, 'feed').mockRejectedValueOnce(new NodeError(503, 'The node had a problem (HTTP 503). Try again later.'));
    goHome();
    await flush();
    expect(footer()?.textContent).toBe("Couldn't load the feed.The node had a problem (HTTP 503). Try again later.Try again");
    feed.mockResolvedValueOnce([seed('a', 'ann')]);
    (footer()?.querySelector('button') as HTMLButtonElement).click();
    await flush();
    expect(texts('article.card h3')).toEqual(['Post a']);
    expect([footer()?.className, footer()?.textContent]).toEqual(['end', "1 seed · you're all caught up"]);
  });

  it('drops an answer that arrives after the route was left', async () => {
    let give: (seeds: Seed[]) => void = () => {};
    vi.spyOn(client, 'feed').mockReturnValue(new Promise((resolve) => { give = resolve; }));
    vi.spyOn(client, 'userSeeds').mockReturnValue(new Promise(() => {}));
    vi.spyOn(client, 'user').mockReturnValue(new Promise(() => {}));
    goHome();
    showRoute({ name: 'feed', src: 'user', user: 'bob' });
    give([seed('a', 'ann')]);
    await flush();
    expect(document.querySelectorAll('article.card').length).toBe(0);
  });

  it('explore without a search text focuses the field; Enter searches', async () => {
    vi.spyOn(client, 'feed').mockResolvedValue([]);
    const search = vi.spyOn(client, 'search').mockResolvedValue([seed('c', 'cat')]);
    showRoute({ name: 'feed', src: 'explore' });
    const field = document.querySelector<HTMLInputElement>('.searchrow input')!;
    expect(document.activeElement).toBe(field);
    field.value = '  cube ';
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await flush();
    expect(search).toHaveBeenCalledWith('cube', expect.anything());
    expect(footer()?.textContent).toBe('1 result for "cube"');
  });
});

describe('the home feed', () => {
  it('opens no composer when the posting check is answered after the user moved on', async () => {
    await state.begin('ann', 'token-a', false);
    vi.spyOn(client, 'feed').mockResolvedValue([]);
    let answer: (health: object) => void = () => {};
    vi.spyOn(client, 'health').mockReturnValue(new Promise((resolve) => (answer = resolve)) as never);
    goHome();
    await flush();
    const area = document.querySelector<HTMLTextAreaElement>('.quick-composer textarea')!;
    area.value = 'Hello';
    area.dispatchEvent(new Event('input'));
    document.querySelector<HTMLButtonElement>('.quick-composer .btn')!.click();
    showRoute({ name: 'feed', src: 'explore' });
    answer({ phone_required_to_post: false });
    await flush();
    expect(currentRoute().name).toBe('feed');
  });

  it("shows the user's photo in the rail and the quick composer once known, and a new one at once", async () => {
    await state.begin('ann', 'token-a', false);
    vi.spyOn(client, 'feed').mockResolvedValue([]);
    vi.spyOn(client, 'me').mockResolvedValue({ username: 'ann', avatar: '/avatars/one.jpg' });
    goHome();
    await afterLogin();
    const photos = () => ['.left-rail .account .avatar', '.quick-composer .avatar']
      .map((selector) => document.querySelector(selector)?.querySelector('img')?.getAttribute('src') ?? 'a letter');
    expect(photos()).toEqual(Array(2).fill('http://127.0.0.1:8100/avatars/one.jpg'));
    state.noteAvatar('/avatars/two.jpg', state.loginSignal);
    expect(photos()).toEqual(Array(2).fill('http://127.0.0.1:8100/avatars/two.jpg'));
  });

  const HOST = seed('h', 'hal');
  const promoted = () => seed('p', 'pat', { likes: 5 });
  const sponsoredCopy = (token: string) => ({ ...promoted(), ad: { label: 'Sponsored', token } });

  it("shows one record per seed: a like on the sponsored copy shows on the seed's other card", async () => {
    await state.begin('ann', 'token-a', false);
    const plain = promoted();
    vi.spyOn(client, 'feed').mockResolvedValue([plain, HOST, sponsoredCopy('ad|1|h|x|m')]);
    vi.spyOn(client, 'like').mockResolvedValue({ liked: true, like_count: 6 });
    goHome();
    await flush();
    expect(texts('article.card .who .name')).toEqual(['pat', 'hal', 'pat']);
    expect(texts('article.card .sponsored')).toEqual(['Sponsored']);
    document.querySelectorAll<HTMLButtonElement>('article.card .like')[2]!.click();
    await flush();
    expect(texts('article.card .like')).toEqual(['♥ 6', '♡ 1', '♥ 6']);
    // The trending panel holds each seed once.
    expect(texts('.right-rail .panel .item b')).toEqual(['Post p', 'Post h']);
  });

  it('reports each sponsored card once for its own token, also after a like redrew the card', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await state.begin('ann', 'token-a', false);
    const other = seed('o', 'oli');
    vi.spyOn(client, 'feed').mockResolvedValue([promoted(), HOST, other, sponsoredCopy('ad|1|h|x|m'), sponsoredCopy('ad|2|o|y|m')]);
    vi.spyOn(client, 'like').mockResolvedValue({ liked: true, like_count: 6 });
    const adView = vi.spyOn(client, 'adView').mockResolvedValue();
    goHome();
    await vi.advanceTimersByTimeAsync(0);
    const [first, second] = FakeObserver.all;
    first!.show(0.7);
    await vi.advanceTimersByTimeAsync(900);
    first!.show(0);
    first!.show(0.7);
    document.querySelectorAll<HTMLButtonElement>('article.card .like')[0]!.click();
    await vi.advanceTimersByTimeAsync(999);
    expect(adView).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    second!.show(0.6);
    await vi.advanceTimersByTimeAsync(5000);
    first!.show(1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(adView.mock.calls).toEqual([['ad|1|h|x|m'], ['ad|2|o|y|m']]);
    expect(FakeObserver.all.map((observer) => observer.connected)).toEqual([false, false]);
  });

  it('keeps an open comment box open through a redraw; it shows five comments and "View all"', async () => {
    await state.begin('ann', 'token-a', false);
    state.blocked.add('troll');
    const shown = seed('a', 'ann', { comments: 9 });
    vi.spyOn(client, 'feed').mockResolvedValue([shown]);
    const comments = ['troll', 'u1', 'u2', 'u3', 'u4', 'u5', 'u6'].map((owner) => ({ owner, text: `by ${owner}` }));
    vi.spyOn(client, 'comments').mockResolvedValue(comments);
    vi.spyOn(client, 'bookmark').mockResolvedValue({ bookmarked: true });
    goHome();
    await flush();
    document.querySelector<HTMLButtonElement>('article.card .comments')!.click();
    await flush();
    expect(texts('.inline-comments .comment .text')).toEqual(['by u1', 'by u2', 'by u3', 'by u4', 'by u5']);
    expect(texts('.inline-comments .linkbtn')).toEqual(['View all 9 comments', 'Open the post']);
    document.querySelector<HTMLButtonElement>('article.card .mark')!.click();
    await flush();
    expect(document.querySelector('article.card .mark')?.textContent).toBe('★');
    expect(document.querySelector('.inline-comments')?.classList.contains('hidden')).toBe(false);
    expect(document.querySelectorAll('.inline-comments .comment').length).toBe(5);
  });
});

describe('the profile head', () => {
  it("fills in the node's profile and counts the user's new follower", async () => {
    await state.begin('ann', 'token-a', false);
    vi.spyOn(client, 'userSeeds').mockResolvedValue([seed('b', 'bob')]);
    vi.spyOn(client, 'user').mockResolvedValue({ username: 'bob', first_name: 'Bob', last_name: 'Stone', bio: 'Hi', followers: 0, following: 3 });
    vi.spyOn(client, 'follow').mockResolvedValue({ followers: 1 });
    showRoute({ name: 'feed', src: 'user', user: 'bob' });
    expect(texts('.profile-head h2')).toEqual(['bob']);
    await flush();
    expect(texts('.profile-head h2')).toEqual(['Bob Stone']);
    expect(texts('.profile-head .counts')).toEqual(['0 followers · 3 following']);
    document.querySelector<HTMLButtonElement>('.profile-head button.follow')!.click();
    await flush();
    expect(texts('.profile-head .counts')).toEqual(['1 follower · 3 following']);
    expect(texts('article.card button.follow')).toEqual(['Following']);
  });
});

describe('the side panel', () => {
  it('sums the wallets known here and ignores answers for an older drawing', async () => {
    await state.begin('ann', 'token-a', false);
    state.prefs.wallets = ['w1', 'w2', 'w3'].map((id) => ({ owner: 'ann', node: client.baseUrl, id, name: id, backedUp: true, lastSeenCents: -1 }));
    const answers: Record<string, (info: { id: string; balance?: number; balance_cents?: number }) => void> = {};
    vi.spyOn(client, 'wallet').mockImplementation((id) => new Promise((resolve) => { answers[id] = resolve; }));
    vi.spyOn(client, 'podtStats').mockResolvedValue({
      total_reward_qav: 12.5, total_transfers: 40,
      top_seeders: [{ owner: 'bob', wallet: 'wb', transfer_count: 30, total_earned_qav: 9 }, { owner: 'x' }, { wallet: 'w-without-owner-0123456789' }],
    });
    const first = renderSidePanel();
    const second = renderSidePanel();
    answers.w1!({ id: 'w1', balance: 1.5 });
    answers.w2!({ id: 'w2', balance_cents: 250 });
    answers.w3!({ id: 'w3', balance_cents: 5 });
    await Promise.all([first, second]);
    expect(texts('.right-rail .coins > div:not(:last-child)')).toEqual(['4.05 QAV', 'Across 3 wallets']);
    expect(document.querySelectorAll('.right-rail .coins').length).toBe(1);
    expect(texts('.right-rail .earners .item')).toEqual([
      '1. @bob30 paid views+9.00 QAV', '2. w-withou…4567890 paid views+0.00 QAV',
    ]);
    // Redrawn at once (as when the login state changes again), the wallets are not asked again.
    await renderSidePanel();
    expect(client.wallet).toHaveBeenCalledTimes(3);
  });

  it('shows no total but a dash and why, when a wallet could not be read', async () => {
    await state.begin('ann', 'token-a', false);
    state.prefs.wallets = ['w1', 'w2'].map((id) => ({ owner: 'ann', node: client.baseUrl, id, name: id, backedUp: true, lastSeenCents: -1 }));
    vi.spyOn(client, 'wallet').mockRejectedValue(new NodeError(0, 'unreachable'));
    vi.spyOn(client, 'podtStats').mockRejectedValue(new NodeError(404, 'Not found.'));
    await renderSidePanel();
    const coins = () => texts('.right-rail .coins > div:not(:last-child)');
    expect(coins()).toEqual(['—', "The node couldn't be reached, so your total isn't known."]);
    expect(texts('.right-rail .earners div')).toEqual(["Earnings aren't available from this node."]);
    vi.mocked(client.wallet).mockImplementation(async (id) => (id === 'w1' ? { id, balance: 2 } : Promise.reject(new NodeError(0, 'unreachable'))));
    coinsMoved();
    await flush();
    expect(coins()).toEqual(['—', "1 of 2 wallets couldn't be reached, so your total isn't known."]);
  });

  it('takes in a balance read anywhere at once, and reads every wallet again after coins moved', async () => {
    await state.begin('ann', 'token-a', false);
    state.prefs.wallets = ['w1', 'w2'].map((id) => ({ owner: 'ann', node: client.baseUrl, id, name: id, backedUp: true, lastSeenCents: -1 }));
    const balance: Record<string, number> = { w1: 0, w2: 0 };
    vi.spyOn(client, 'wallet').mockImplementation(async (id) => ({ id, balance_cents: balance[id] }));
    await renderSidePanel();
    const total = () => document.querySelector('.right-rail .coins .gold')?.textContent;
    expect(total()).toBe('0.00 QAV');
    // The wallet view (or the earnings check) reads the granted coins.
    state.noteBalance('w1', 10_000);
    expect(total()).toBe('100.00 QAV');
    // A transfer out: the panel asks again rather than waiting for its answers to grow old.
    balance.w1 = 7_500;
    balance.w2 = 50;
    coinsMoved();
    await flush();
    expect(total()).toBe('75.50 QAV');
    expect(client.wallet).toHaveBeenCalledTimes(4);
  });
});
