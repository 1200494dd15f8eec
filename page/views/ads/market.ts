// The ads market as the forms read it. A node may leave members out: each missing or unusable
// member gets a safe stand-in, and an unknown market rate gives no view estimate at all rather than
// an infinite one.
import type { AdMarket } from '../../node/types';
import { el } from '../../ui/dom';
import { formatCoinAmount } from '../../ui/format';

export interface Market {
  /** Coins per 1,000 views now; null when the node did not say. */
  price: number | null;
  floor: number;
  minBudget: number;
  activeAds: number;
  creatorShare: number;
}

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const atLeast0 = (value: unknown) => (finite(value) && value > 0 ? value : 0);

export function readMarket(record: AdMarket | null | undefined): Market {
  const price = record?.price_per_1000_views;
  const share = record?.creator_share;
  return {
    price: finite(price) && price > 0 ? price : null,
    floor: atLeast0(record?.floor_per_1000_views),
    minBudget: atLeast0(record?.min_budget),
    activeAds: Math.floor(atLeast0(record?.active_ads)),
    creatorShare: finite(share) && share >= 0 && share <= 1 ? share : 0,
  };
}

const plural = (n: number, word: string) => `${n.toLocaleString()} ${word}${n === 1 ? '' : 's'}`;

export function marketLine(market: Market): HTMLElement {
  const rate = market.price === null ? 'not known' : `${formatCoinAmount(market.price)} per 1,000 views`;
  const percent = Math.round(market.creatorShare * 100);
  return el('div.small.muted.market-line',
    `Market rate now: ${rate} (lowest ${formatCoinAmount(market.floor)}) · ${plural(market.activeAds, 'ad')} running · ${percent}% of every view pays the creator next to the ad.`);
}

/** The budget the form starts with. */
export function suggestedBudget(market: Market): number {
  return Math.max(market.minBudget, 500);
}

/** The maximum price the form starts with: a fifth above the market rate, up to a whole coin. */
export function suggestedMax(market: Market): number {
  if (market.price === null) return Math.max(Math.ceil(market.floor), 1);
  // Rounded first, so that 10 × 1.2 (12.000000000000002 in binary) stays 12.
  return Math.ceil(Math.round(market.price * 1.2 * 1e6) / 1e6);
}

export type Estimate =
  | { valid: false }
  | { valid: true; price: number | null; views: number | null; underRate: boolean; share: number };

/** A field's number, or NaN for an empty or unreadable one. */
export function fieldNumber(text: string): number {
  return text.trim() === '' ? NaN : Number(text);
}

export function adEstimate(market: Market, budget: number, max: number): Estimate {
  if (!(budget >= market.minBudget && max >= market.floor)) return { valid: false };
  const share = budget * market.creatorShare;
  if (market.price === null) return { valid: true, price: null, views: null, underRate: false, share };
  const price = Math.min(max, Math.max(market.price, market.floor));
  const views = price > 0 ? Math.floor((budget / price) * 1000) : null;
  return { valid: true, price, views, underRate: max < market.price, share };
}
