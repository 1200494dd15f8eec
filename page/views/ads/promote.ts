// The route `promote`: the form that starts an ad for one of the user's seeds.
import { errorText } from '../../node/errors';
import type { Seed } from '../../node/types';
import { app } from '../../state/app';
import type { WalletNote } from '../../state/prefs';
import { el, fill } from '../../ui/dom';
import { formatCoinAmount } from '../../ui/format';
import { setStatus } from '../../ui/status';
import { showToast } from '../../ui/toast';
import { navigate } from '../../shell/navigation';
import { pageHead } from '../../shell/page-head';
import { gatePosting } from '../../shell/posting-gate';
import type { RouteOf } from '../../shell/routes';
import {
  adEstimate, fieldNumber, marketLine, readMarket, suggestedBudget, suggestedMax, type Market,
} from './market';

const DAYS = [1, 3, 7, 14, 30];
const dayCount = (n: number) => `${n} day${n === 1 ? '' : 's'}`;

function estimateBlock(block: HTMLElement, market: Market, budget: number, max: number, days: number): boolean {
  const estimate = adEstimate(market, budget, max);
  if (!estimate.valid) {
    fill(block, `The budget must be at least ${formatCoinAmount(market.minBudget)}, and the max price at least ${formatCoinAmount(market.floor)} per 1,000 views.`);
    return false;
  }
  // A max of 0 against a known rate buys no countable views: only the warning is left to say.
  const reach = estimate.price === null
    ? el('div', "The market rate isn't known right now, so there is no estimate of views.")
    : el('div',
      estimate.views !== null && [
        el('b', `About ${estimate.views.toLocaleString()} views`),
        ` over ${dayCount(days)} at today's rate (${formatCoinAmount(estimate.price)} per 1,000). `],
      estimate.underRate && el('span.danger', 'Your max is under the market rate: the ad only shows when the price drops to it.'));
  fill(block, reach,
    el('div.small.muted',
      `You pay the market price, never more than ${formatCoinAmount(max)} per 1,000 views. About ${formatCoinAmount(estimate.share)} of the budget goes to creators whose posts appear next to your ad. Whatever isn't spent comes back to your wallet when the ad ends, or if you stop it.`));
  return true;
}

interface Form {
  budget: HTMLInputElement;
  max: HTMLInputElement;
  days: HTMLSelectElement;
  wallet: HTMLSelectElement;
  balance: HTMLElement;
  estimate: HTMLElement;
  status: HTMLElement;
  start: HTMLButtonElement;
}

// A wallet added by id may be someone else's, which the node will not spend from: the user's own
// come first, so the one chosen at the start can pay.
const payingOrder = (wallets: readonly WalletNote[]) => [...wallets.filter((w) => !w.added), ...wallets.filter((w) => w.added)];

function makeForm(market: Market, wallets: readonly WalletNote[]): Form {
  const days = el('select#ad-days', DAYS.map((n) => el('option', { value: String(n) }, dayCount(n))));
  days.value = '7';
  return {
    budget: el('input#ad-budget', { type: 'number', min: market.minBudget, step: 1, value: String(suggestedBudget(market)) }),
    max: el('input#ad-max', { type: 'number', min: market.floor, step: 1, value: String(suggestedMax(market)) }),
    days,
    wallet: el('select#ad-wallet', payingOrder(wallets).map((note) => el('option', { value: note.id }, note.name))),
    balance: el('div.small.muted'),
    estimate: el('div.ad-estimate'),
    status: el('div.small.status'),
    start: el('button.btn', { type: 'button' }, 'Start ad'),
  };
}

// The balance shown is always the chosen wallet's: a slow answer for a wallet no longer chosen is dropped.
function showBalance(form: Form, signal: AbortSignal): void {
  const wallet = form.wallet.value;
  form.balance.textContent = '';
  app().client.wallet(wallet, signal).then(
    (info) => {
      if (!signal.aborted && form.wallet.value === wallet && typeof info?.balance === 'number') {
        form.balance.textContent = `Balance: ${formatCoinAmount(info.balance)}`;
      }
    },
    () => {},
  );
}

async function startAd(form: Form, seedId: string, signal: AbortSignal): Promise<void> {
  setStatus(form.status, 'Starting your ad…', 'muted');
  try {
    await app().client.createAd({
      seedId, walletId: form.wallet.value,
      budget: fieldNumber(form.budget.value), maxCpm: fieldNumber(form.max.value), days: Number(form.days.value),
    });
    // The ad runs; a user who went elsewhere meanwhile is not pulled back.
    showToast('Your ad is running');
    if (!signal.aborted) navigate({ name: 'ads' }, { replace: true });
  } catch (error) {
    if (signal.aborted) showToast(errorText(error), true);
    else setStatus(form.status, errorText(error), 'error');
  }
}

function showForm(page: HTMLElement, route: RouteOf<'promote'>, seed: Seed, market: Market, wallets: readonly WalletNote[], signal: AbortSignal): void {
  const form = makeForm(market, wallets);
  // True from the click until the ad is started or refused: each ad is paid, so one click starts one.
  let starting = false;
  const update = () => {
    const valid = estimateBlock(form.estimate, market, fieldNumber(form.budget.value), fieldNumber(form.max.value), Number(form.days.value));
    form.start.disabled = starting || !valid;
  };
  const start = async () => {
    if (starting) return;
    starting = true;
    update();
    let started: Promise<void> | undefined;
    try {
      // The gate may ask the node first: a user who left meanwhile starts nothing.
      await gatePosting(() => {
        if (!signal.aborted) started = startAd(form, seed.id, signal);
      }, route);
      await started;
    } finally {
      starting = false;
      if (!signal.aborted) update();
    }
  };
  for (const input of [form.budget, form.max, form.days]) input.addEventListener('input', update);
  form.wallet.addEventListener('change', () => showBalance(form, signal));
  form.start.addEventListener('click', () => void start());
  const rate = market.price === null ? 'not known right now' : formatCoinAmount(market.price);
  fill(page,
    el('div.card', { style: 'cursor: default' },
      el('div.post', el('div.small.muted', 'Your post'), el('h3', seed.title || 'Untitled'))),
    marketLine(market),
    el('label', { for: 'ad-budget' }, 'Budget (QAV)'), form.budget,
    el('label', { for: 'ad-max' }, 'Max price (QAV per 1,000 views)'), form.max,
    el('div.small.muted', `The market rate is ${rate}. Bidding more wins more of the slots when lots of ads compete.`),
    el('label', { for: 'ad-days' }, 'Run for'), form.days,
    el('label', { for: 'ad-wallet' }, 'Pay from'), form.wallet,
    form.balance, form.estimate, form.start, form.status);
  update();
  showBalance(form, signal);
}

export function renderPromote(route: RouteOf<'promote'>, screen: HTMLDivElement, signal: AbortSignal): void {
  const page = el('div.page.ad-form', el('div.muted', 'Loading…'));
  fill(screen, pageHead('Promote a post'), page);
  const { client, state } = app();
  if (!state.loggedIn) {
    navigate({ name: 'login', back: route }, { replace: true });
    return;
  }
  Promise.all([client.adMarket(signal), route.seed ? Promise.resolve(route.seed) : client.seed(route.seedId, signal)]).then(
    ([market, seed]) => {
      if (signal.aborted) return;
      const wallets = state.wallets();
      if (wallets.length === 0) {
        fill(page,
          el('p', 'You need a wallet with QAV to run an ad.'),
          el('button.btn', { type: 'button', onclick: () => navigate({ name: 'wallet' }) }, 'Open Wallet'));
        return;
      }
      showForm(page, route, seed, readMarket(market), wallets, signal);
    },
    (error: unknown) => {
      if (!signal.aborted) fill(page, el('div.danger', `Couldn't load: ${errorText(error)}`));
    },
  );
}
