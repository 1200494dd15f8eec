// The right rail: search, the user's coins over the wallets known here, the trending panel and
// the node's top earners. Drawn again whenever the login changes; answers for an older drawing
// are dropped. The coin total follows every balance the page reads and is read again after coins
// moved; a total that is not known shows as a dash, never as a zero.
import { isUnreachable } from '../../node/reachability';
import type { TopSeeder, WalletInfo } from '../../node/types';
import { app } from '../../state/app';
import { onBalances } from '../../state/balances';
import { walletCents } from '../../state/earnings';
import { el, fill } from '../../ui/dom';
import { nodeHost, shortId } from '../../ui/format';
import { navigate, openProfile } from '../../shell/navigation';
import { registerSidePanel } from '../../shell/side-panel';
import { perLogin } from '../../social/per-login';
import { trendingPanel } from './trending';
import { numberOr0 } from './texts';

/** How long an answer is used again: the panel is redrawn several times as a login starts. */
const REUSE_MS = 10_000;

let generation = 0;

const walletAnswers = perLogin(() => new Map<string, { at: number; answer: Promise<WalletInfo> }>());

/** Drops the balances kept for reuse: after coins moved, the next drawing asks the node again. */
function forgetBalances(): void {
  walletAnswers().clear();
}

function wallet(id: string): Promise<WalletInfo> {
  const answers = walletAnswers();
  const known = answers.get(id);
  if (known && Date.now() - known.at < REUSE_MS) return known.answer;
  const answer = app().client.wallet(id);
  answers.set(id, { at: Date.now(), answer });
  answer.catch(() => answers.delete(id));
  return answer;
}

function searchField(): HTMLInputElement {
  const field = el('input.search', { type: 'search', placeholder: 'Search QAV', spellcheck: 'false' });
  field.addEventListener('keydown', (event) => {
    const q = field.value.trim();
    if (event.key !== 'Enter' || q === '') return;
    field.value = '';
    navigate({ name: 'feed', src: 'explore', q });
  });
  return field;
}

/** The latest balance of each wallet in cents, null when the node couldn't say, for this login. */
const balances = perLogin(() => new Map<string, number | null>());
/** The coins panel on screen: the total and the line under it. */
let coins: { total: HTMLElement; line: HTMLElement } | null = null;
let reading = 0;

function coinsLine(ids: readonly string[], missing: number): string {
  if (missing === ids.length) return "The node couldn't be reached, so your total isn't known.";
  return `${missing} of ${ids.length} wallets couldn't be reached, so your total isn't known.`;
}

/** Draws the total from the balances known; keeps "…" until every wallet has been read once. */
function drawCoins(): void {
  if (!coins) return;
  const ids = app().state.wallets().map((note) => note.id);
  const known = ids.map((id) => balances().get(id));
  if (known.includes(undefined)) return;
  const missing = known.filter((cents) => cents === null).length;
  if (ids.length === 0) {
    coins.total.textContent = `${(0).toFixed(2)} QAV`;
    coins.line.textContent = 'No wallet on this device yet. Create one to earn from your posts.';
  } else if (missing > 0) {
    // A partial sum is no total: a wallet that could not be read may hold anything.
    coins.total.textContent = '—';
    coins.line.textContent = coinsLine(ids, missing);
  } else {
    const sum = known.reduce<number>((all, cents) => all + (cents ?? 0), 0);
    coins.total.textContent = `${(sum / 100).toFixed(2)} QAV`;
    coins.line.textContent = `Across ${ids.length} ${ids.length === 1 ? 'wallet' : 'wallets'}`;
  }
}

/** Reads every wallet of the user; only the latest reading is drawn. */
async function readCoins(): Promise<void> {
  const login = app().state.loginSignal;
  const round = ++reading;
  const ids = app().state.wallets().map((note) => note.id);
  const answers = await Promise.allSettled(ids.map(wallet));
  if (round !== reading || login.aborted) return;
  ids.forEach((id, at) => {
    const answer = answers[at]!;
    balances().set(id, answer.status === 'fulfilled' ? walletCents(answer.value) : null);
  });
  drawCoins();
}

// A balance read anywhere in the page shows in the total at once; after coins moved, every wallet
// is read again.
onBalances((news) => {
  if (!app().state.loggedIn) return;
  if (news === 'moved') {
    forgetBalances();
    void readCoins();
    return;
  }
  balances().set(news.wallet, news.cents);
  walletAnswers().delete(news.wallet);
  drawCoins();
});

function earner(seeder: TopSeeder, place: number): HTMLElement {
  const wallet = seeder.wallet ?? '';
  const who = seeder.owner
    ? el('button.linkbtn', { type: 'button', title: `See @${seeder.owner}'s posts`, onclick: () => openProfile(seeder.owner!) }, `@${seeder.owner}`)
    : el('span.mono', { title: wallet }, shortId(wallet));
  return el('div.item.row',
    el('span.muted', `${place}. `),
    el('div.grow', who, el('div.small.muted', `${numberOr0(seeder.transfer_count)} paid views`)),
    el('span.gold', `+${numberOr0(seeder.total_earned_qav).toFixed(2)} QAV`));
}

async function fillEarners(panel: HTMLElement, drawn: number): Promise<void> {
  try {
    const stats = await app().client.podtStats();
    if (drawn !== generation) return;
    const seeders = (Array.isArray(stats?.top_seeders) ? stats.top_seeders : []).filter((seeder) => seeder?.wallet).slice(0, 5);
    fill(panel,
      el('h3', 'Top earners'),
      el('div.small.muted', `${numberOr0(stats?.total_reward_qav).toFixed(2)} QAV paid to creators for ${numberOr0(stats?.total_transfers)} views`),
      seeders.length > 0 ? seeders.map((seeder, at) => earner(seeder, at + 1)) : el('div.muted', 'No paid views yet.'));
  } catch (error) {
    // An unreached node keeps what the panel showed; it is drawn again when the node answers.
    if (drawn === generation && !isUnreachable(error)) fill(panel, el('h3', 'Top earners'), el('div.muted', "Earnings aren't available from this node."));
  }
}

/** Rebuilds the rail. */
export async function renderSidePanel(rail: HTMLElement): Promise<void> {
  const drawn = ++generation;
  const state = app().state;
  coins = null;
  const total = el('div.gold', { style: 'font-size: 28px; font-weight: 700' }, '…');
  const line = el('div.small.muted');
  const coinsPanel = state.loggedIn && el('div.panel.coins',
    el('h3', 'Your QAV'), total, line,
    el('div', { style: 'margin-top: 8px' },
      el('button.btn.secondary.small', { type: 'button', onclick: () => navigate({ name: 'wallet' }) }, 'Open wallet')));
  const earners = el('div.panel.earners', el('h3', 'Top earners'), el('div.muted', 'Loading…'));
  fill(rail,
    searchField(),
    coinsPanel,
    trendingPanel,
    earners,
    el('div.small.muted.footnote', `Node: ${nodeHost(state.node)}`, el('br'), 'QAV pays creators when people view their posts.'));
  if (state.loggedIn) {
    coins = { total, line };
    drawCoins();
  }
  await Promise.all([state.loggedIn ? readCoins() : null, fillEarners(earners, drawn)]);
}

registerSidePanel(renderSidePanel);
