// @vitest-environment happy-dom
// The ads market: the form's estimate and its warning, markets with members missing, campaign rows,
// and the two routes against answers the test gives.
import { describe, expect, it } from 'vitest';
import { formatCoinAmount } from '../../../../page/ui/format';
import { currentRoute, showRoute } from '../../../../page/shell/navigation';
import { app } from '../../../../page/state/app';
import '../../../../page/views/ads';
import { campaignStats, campaignStatus, readCampaign } from '../../../../page/views/ads/campaigns';
import { adEstimate, fieldNumber, readMarket, suggestedMax } from '../../../../page/views/ads/market';
import { buttonNamed, flush, shownWithNode, type } from '../../shown-with-node';

const node = shownWithNode();
const MARKET = { price_per_1000_views: 10, floor_per_1000_views: 5, min_budget: 100, active_ads: 1, creator_share: 0.305 };
const market = readMarket(MARKET);

describe('the estimate', () => {
  it.each([
    ['budget 500, max 12', 500, 12, { valid: true, price: 10, views: 50_000, underRate: false, share: 152.5 }],
    ['max under the rate', 500, 8, { valid: true, price: 8, views: 62_500, underRate: true, share: 152.5 }],
    ['budget under the minimum', 99, 12, { valid: false }],
    ['max under the floor', 500, 4, { valid: false }],
    ['an empty budget', fieldNumber(''), 12, { valid: false }],
    ['a max that is no number', 500, fieldNumber('abc'), { valid: false }],
  ])('%s', (_case, budget, max, estimate) => {
    expect(adEstimate(market, budget, max)).toEqual(estimate);
  });

  it.each([[10, 12], [10.1, 13], [5, 6], [0.5, 1]])('a market price of %d suggests a max of %d', (price, max) => {
    expect(suggestedMax(readMarket({ ...MARKET, price_per_1000_views: price }))).toBe(max);
  });

  it('a market without its members gives no estimate of views, never an infinite one', () => {
    const bare = readMarket({});
    expect(bare).toEqual({ price: null, floor: 0, minBudget: 0, activeAds: 0, creatorShare: 0 });
    expect(adEstimate(bare, 500, 0)).toMatchObject({ valid: true, views: null });
    expect(adEstimate(readMarket({ price_per_1000_views: 10 }), 500, 0)).toMatchObject({ valid: true, views: null });
    expect(suggestedMax(bare)).toBe(1);
  });

  it('formats coin amounts with at most two decimals', () => {
    expect([formatCoinAmount(1234.567), formatCoinAmount(5), formatCoinAmount(2.5)]).toEqual(['1,234.57 QAV', '5 QAV', '2.5 QAV']);
  });
});

describe('campaign rows', () => {
  const now = Date.parse('2026-12-16T12:00:00Z');
  const at = (hours: number) => new Date(now + hours * 3_600_000).toISOString();
  const row = (fields: Record<string, unknown>) =>
    readCampaign({ id: 'c1', seed_id: 's1', views: 0, spent: 0, budget: 500, avg_cpm: null, paid_to_creators: 0, refund: null, max_cpm: 12, ...fields });

  it.each([
    ['ends in 30 hours', { status: 'active', ends_at: at(30) }, 'Running · 2 days left'],
    ['ends in 20 hours', { status: 'active', ends_at: at(20) }, 'Running · 1 day left'],
    ['end passed, still active', { status: 'active', ends_at: at(-2) }, 'Running · ends today'],
    ['stopped 3 hours ago', { status: 'cancelled', ended_at: at(-3) }, 'Stopped 3h ago'],
    ['ended 2 days ago', { status: 'completed', ended_at: at(-48) }, 'Ended 2d ago'],
    ['ended 9 days ago', { status: 'completed', ended_at: '2026-12-07T12:00:00Z' }, `Ended on ${new Date('2026-12-07T12:00:00Z').toLocaleDateString(undefined, { month: 'short', day: 'numeric' })}`],
    ['ended without a time', { status: 'completed' }, 'Ended'],
  ])('%s: %s', (_case, fields, text) => {
    expect(campaignStatus(row(fields), now)).toBe(text);
  });

  it.each([
    ['no views yet', { views: 0 }, '0 views · spent 0 QAV of 500 QAV · paid to creators 0 QAV · max 12 QAV per 1,000'],
    ['running', { views: 1, spent: 0.01, avg_cpm: 10, paid_to_creators: 0.003 }, '1 view · spent 0.01 QAV of 500 QAV · 10 QAV per 1,000 views · paid to creators 0 QAV · max 12 QAV per 1,000'],
    ['ended with a refund', { views: 12_000, spent: 120, avg_cpm: 10, paid_to_creators: 36, refund: 380 }, '12,000 views · spent 120 QAV of 500 QAV · 10 QAV per 1,000 views · paid to creators 36 QAV · refunded 380 QAV'],
  ])('stats when %s', (_case, fields, text) => {
    expect(campaignStats(row(fields))).toBe(text);
  });
});

describe('the routes', () => {
  const seed = { id: 's1', owner: 'ann', title: 'Sunrise', likes: 0, views: 0, comments: 0, qav_earned: 0 };

  it('promote: without wallets here, offers the wallet instead of the form', async () => {
    node.answer(({ key }) => (key === 'GET /ads/market' ? MARKET : seed));
    showRoute({ name: 'promote', seedId: 's1' });
    await flush();
    expect(node.centre().textContent).toContain('You need a wallet with QAV to run an ad.');
    buttonNamed(node.centre(), 'Open Wallet');
  });

  it('promote: estimates as typed, disables Start ad below the minimums, and a market without members still works; pays from an own wallet first', async () => {
    app().state.rememberWallet('w-shop', 'shop', true);
    app().state.rememberWallet('w-ann', 'main');
    node.answer(({ key }) => (key === 'GET /ads/market' ? {} : key === 'GET /wallets/w-ann' ? { id: 'w-ann', balance: 42.5 } : seed));
    showRoute({ name: 'promote', seedId: 's1', seed });
    await flush();
    const estimate = node.centre().querySelector('.ad-estimate')!;
    expect(estimate.textContent).not.toMatch(/∞|NaN/);
    expect(node.centre().textContent).toContain('Balance: 42.5 QAV');
    expect([...node.centre().querySelectorAll('select')].at(-1)!.value).toBe('w-ann');
    const [budget] = node.centre().querySelectorAll<HTMLInputElement>('input[type=number]');
    type(budget!, '');
    expect(buttonNamed(node.centre(), 'Start ad').disabled).toBe(true);
    expect(estimate.textContent).toBe('The budget must be at least 0 QAV, and the max price at least 0 QAV per 1,000 views.');
  });

  it.each([
    ['12', "About 50,000 views over 7 days at today's rate (10 QAV per 1,000). "],
    ['8', "About 62,500 views over 7 days at today's rate (8 QAV per 1,000). Your max is under the market rate: the ad only shows when the price drops to it."],
    ['0', 'Your max is under the market rate: the ad only shows when the price drops to it.'],
  ])('promote: a max of %s against a known rate of 10 reads %j', async (max, reach) => {
    app().state.rememberWallet('w-ann', 'main');
    node.answer(({ key }) => (key === 'GET /ads/market' ? { ...MARKET, floor_per_1000_views: 0 } : {}));
    showRoute({ name: 'promote', seedId: 's1', seed });
    await flush();
    type(node.centre().querySelectorAll<HTMLInputElement>('input[type=number]')[1]!, max);
    expect(node.centre().querySelector('.ad-estimate')?.firstElementChild?.textContent).toBe(reach);
    expect(buttonNamed(node.centre(), 'Start ad').disabled).toBe(false);
  });

  it.each([
    [{ id: 'c9' }, 'Your ad is running'],
    [{ status: 402, body: { detail: 'Insufficient funds.' } }, 'Insufficient funds.'],
  ])('promote: an ad started opens the ads list, but once the user has left only toasts %j', async (reply, toast) => {
    app().state.rememberWallet('w-ann', 'main');
    app().state.verified = true;
    const held = node.later<object>();
    node.answer(({ key }) => (key === 'GET /ads/market' ? MARKET : key === 'POST /ads/campaigns' ? held.promise : key === 'GET /ads/campaigns' ? { campaigns: [] } : {}));
    showRoute({ name: 'promote', seedId: 's1', seed });
    await flush();
    buttonNamed(node.centre(), 'Start ad').click();
    await flush();
    const sentForm = new URLSearchParams(node.sent.find((r) => r.key === 'POST /ads/campaigns')!.body);
    expect([...sentForm]).toEqual([['seed_id', 's1'], ['wallet_id', 'w-ann'], ['budget', '500'], ['max_cpm', '12'], ['days', '7']]);
    showRoute({ name: 'wallet' });
    held.settle(reply);
    await flush();
    expect(currentRoute()).toEqual({ name: 'wallet' });
    expect(node.toast()).toBe(toast);
  });

  it('promote: one ad per click, even while the node is asked whether the user may post or the ad starts', async () => {
    app().state.rememberWallet('w-ann', 'main');
    app().client.healthCache.clear();
    const health = node.later<object>();
    const created = node.later<object>();
    node.answer(({ key }) => (key === 'GET /ads/market' ? MARKET : key === 'GET /health' ? health.promise : key === 'POST /ads/campaigns' ? created.promise : {}));
    showRoute({ name: 'promote', seedId: 's1', seed });
    await flush();
    const start = buttonNamed(node.centre(), 'Start ad');
    start.click();
    start.click();
    health.settle({ phone_required_to_post: false });
    await flush();
    const [budget] = node.centre().querySelectorAll<HTMLInputElement>('input[type=number]');
    type(budget!, '600');
    expect(start.disabled).toBe(true);
    start.click();
    created.settle({ status: 402, body: { error: 'Insufficient funds.' } });
    await flush();
    expect(node.sent.filter((r) => r.key === 'POST /ads/campaigns')).toHaveLength(1);
    expect(start.disabled).toBe(false);
  });

  it('promote: a user who leaves while the node is asked whether they may post starts no ad', async () => {
    app().state.rememberWallet('w-ann', 'main');
    app().client.healthCache.clear();
    const health = node.later<object>();
    node.answer(({ key }) => (key === 'GET /ads/market' ? MARKET : key === 'GET /health' ? health.promise : {}));
    showRoute({ name: 'promote', seedId: 's1', seed });
    await flush();
    buttonNamed(node.centre(), 'Start ad').click();
    showRoute({ name: 'wallet' });
    health.settle({ phone_required_to_post: false });
    await flush();
    expect(node.sent.filter((r) => r.key === 'POST /ads/campaigns')).toHaveLength(0);
  });

  it('ads: Stop ad is disabled while the node answers, so a double click stops it once', async () => {
    const held = node.later<object>();
    let stopped = false;
    node.answer(({ key }) => {
      if (key === 'POST /ads/campaigns/c1/cancel') return held.promise;
      return { market: MARKET, campaigns: [{ id: 'c1', seed_id: 's1', status: stopped ? 'cancelled' : 'active', ends_at: '2099-01-01T00:00:00Z', views: 0, spent: 0, budget: 500, avg_cpm: null, paid_to_creators: 0, refund: null, max_cpm: 12 }] };
    });
    showRoute({ name: 'ads' });
    await flush();
    expect(node.centre().querySelector('.market-line')?.textContent).toBe(
      'Market rate now: 10 QAV per 1,000 views (lowest 5 QAV) · 1 ad running · 31% of every view pays the creator next to the ad.');
    const stop = buttonNamed(node.centre(), 'Stop ad');
    stop.click();
    stop.click();
    stopped = true;
    held.settle({ refund: 500 });
    await flush();
    expect(node.sent.filter((r) => r.key === 'POST /ads/campaigns/c1/cancel')).toHaveLength(1);
    expect(node.toast()).toBe('Ad stopped. 500 QAV back to your wallet.');
    expect(node.centre().querySelector('.ad-status')?.textContent).toMatch(/^Stopped/);
  });
});
