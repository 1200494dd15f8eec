// One row per campaign of the user's: its state, what it cost and gave, and "Stop ad" while it runs.
import { el } from '../../ui/dom';
import { formatCoinAmount, timeAgo, toMillis } from '../../ui/format';

const DAY_MS = 86_400_000;
const RELATIVE = /^\d+[smhd]$/;

export interface Campaign {
  id: string;
  seedId: string;
  status: string;
  endsAt: unknown;
  endedAt: unknown;
  views: number;
  spent: number;
  budget: number;
  avgCpm: number | null;
  paid: number;
  refund: number | null;
  maxCpm: number;
}

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const numOrNull = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);
const str = (value: unknown) => (typeof value === 'string' ? value : '');

export function readCampaign(record: Record<string, unknown>): Campaign {
  return {
    id: str(record.id) || String(record.id ?? ''), seedId: str(record.seed_id), status: str(record.status),
    endsAt: record.ends_at, endedAt: record.ended_at,
    views: num(record.views), spent: num(record.spent), budget: num(record.budget),
    avgCpm: numOrNull(record.avg_cpm), paid: num(record.paid_to_creators), refund: numOrNull(record.refund), maxCpm: num(record.max_cpm),
  };
}

function timeOf(value: unknown): number {
  return typeof value === 'string' || typeof value === 'number' ? toMillis(value) : NaN;
}

// "Ended 3h ago" while recent; from a week on `timeAgo` gives a date, which reads "Ended on Dec 9".
function since(verb: string, when: unknown, now: number): string {
  const ago = typeof when === 'string' || typeof when === 'number' ? timeAgo(when, now) : '';
  if (ago === '') return verb;
  return RELATIVE.test(ago) ? `${verb} ${ago} ago` : `${verb} on ${ago}`;
}

export function campaignStatus(campaign: Campaign, now = Date.now()): string {
  if (campaign.status === 'active') {
    const end = timeOf(campaign.endsAt);
    const days = Number.isFinite(end) ? Math.max(0, Math.ceil((end - now) / DAY_MS)) : 0;
    return `Running · ${days === 0 ? 'ends today' : `${days} day${days === 1 ? '' : 's'} left`}`;
  }
  return since(campaign.status === 'cancelled' ? 'Stopped' : 'Ended', campaign.endedAt, now);
}

export function campaignStats(c: Campaign): string {
  return [
    `${c.views.toLocaleString()} view${c.views === 1 ? '' : 's'} · spent ${formatCoinAmount(c.spent)} of ${formatCoinAmount(c.budget)}`,
    c.avgCpm !== null && ` · ${formatCoinAmount(c.avgCpm)} per 1,000 views`,
    ` · paid to creators ${formatCoinAmount(c.paid)}`,
    c.refund !== null ? ` · refunded ${formatCoinAmount(c.refund)}` : ` · max ${formatCoinAmount(c.maxCpm)} per 1,000`,
  ].filter(Boolean).join('');
}

export function campaignRow(campaign: Campaign, openSeed: () => void, stop: (button: HTMLButtonElement) => void): HTMLElement {
  const stopButton = campaign.status === 'active' && el('button.btn.secondary.small', { type: 'button' }, 'Stop ad');
  if (stopButton) stopButton.addEventListener('click', () => stop(stopButton));
  return el('div.ad-row',
    el('div.row.spread',
      el('a', { href: '#', onclick: (event: Event) => { event.preventDefault(); openSeed(); } }, el('b', 'View post')),
      el('span.small.ad-status', campaignStatus(campaign)),
      stopButton),
    el('div.stats.small.muted', campaignStats(campaign)));
}
