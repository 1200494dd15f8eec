// How numbers, sizes, times and ids read on screen. Money is integer cents throughout the page.

const SECONDS_AS_NUMBER_BELOW = 1_000_000_000_000;
const ZONE_AT_END = /[+-]\d{2}:?\d{2}$/;
const SHOW_YEAR_AFTER_S = 25_920_000;

/** Milliseconds since 1970 of a node time: seconds or milliseconds, or ISO text (UTC when it names no zone). */
export function toMillis(t: number | string): number {
  if (typeof t === 'number') return t < SECONDS_AS_NUMBER_BELOW ? t * 1000 : t;
  const text = t.trim();
  const zoned = /z/i.test(text) || ZONE_AT_END.test(text);
  return Date.parse(zoned ? text : `${text}Z`);
}

/** "42s", "5m", "3h", "6d", or a date for anything a week or more ago. */
export function timeAgo(t: number | string | null | undefined, now = Date.now()): string {
  if (t === null || t === undefined || t === '' || t === 0) return '';
  const millis = toMillis(t);
  if (!Number.isFinite(millis)) return '';
  const s = Math.max(0, (now - millis) / 1000);
  if (s < 60) return `${Math.floor(s)}s`;
  if (s < 3600) return `${Math.floor(s / 60)}m`;
  if (s < 86_400) return `${Math.floor(s / 3600)}h`;
  if (s < 604_800) return `${Math.floor(s / 86_400)}d`;
  const options: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric' };
  if (s > SHOW_YEAR_AFTER_S) options.year = 'numeric';
  return new Date(millis).toLocaleDateString(undefined, options);
}

/** "@owner · 5m", or "@owner" when the time is unknown. */
export function handleText(owner: string, t: number | string | null | undefined): string {
  const ago = timeAgo(t);
  return ago ? `@${owner} · ${ago}` : `@${owner}`;
}

/** The date in the user's locale ("Dec 16, 2026"), or empty when missing or unreadable. */
export function formatDate(t: number | string | null | undefined): string {
  if (t === null || t === undefined || t === '') return '';
  const millis = toMillis(t);
  if (!Number.isFinite(millis)) return '';
  return new Date(millis).toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' });
}

function scaled(value: number, decimals: number): string {
  return value.toFixed(decimals).replace(/\.0$/, '');
}

/** 999, 1.5K, 12K, 1.2M. */
export function compactCount(n: number | null | undefined): string {
  if (!n) return '0';
  if (n < 1000) return String(n);
  if (n < 1_000_000) return `${scaled(n / 1000, n < 10_000 ? 1 : 0)}K`;
  return `${scaled(n / 1_000_000, 1)}M`;
}

/** "1,234.50 QAV" in the user's locale. */
export function formatCoins(cents: number): string {
  const coins = (cents / 100).toLocaleString(undefined, { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return `${coins} QAV`;
}

export function formatBytes(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1024 ** 2) return `${(n / 1024).toFixed(1)} KB`;
  if (n < 1024 ** 3) return `${(n / 1024 ** 2).toFixed(1)} MB`;
  return `${(n / 1024 ** 3).toFixed(2)} GB`;
}

const AMOUNT = /^(\d*)(?:\.(\d{0,2}))?$/;

/** Whole cents above zero for an amount the user typed ("2.5" is 250), or null. */
export function parseCents(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '' || trimmed === '.' || trimmed.length > 15) return null;
  const match = AMOUNT.exec(trimmed);
  if (!match) return null;
  const whole = match[1] ? Number(match[1]) : 0;
  const fraction = Number((match[2] ?? '').padEnd(2, '0'));
  const cents = whole * 100 + fraction;
  return cents > 0 && Number.isSafeInteger(cents) ? cents : null;
}

/** Long ids shortened to their first 8 and last 6 characters. */
export function shortId(id: string): string {
  return id.length > 16 ? `${id.slice(0, 8)}…${id.slice(-6)}` : id;
}

/** A node's address without a leading "http://" or "https://" (as typed in lower case), as the user reads it. */
export function nodeHost(address: string): string {
  return address.replace(/^https?:\/\//, '');
}

/** Coins as the ads read them: "5 QAV", "2.5 QAV", "1,234.57 QAV" (at most two decimals, none added). */
export function formatCoinAmount(coins: number): string {
  return `${coins.toLocaleString(undefined, { maximumFractionDigits: 2 })} QAV`;
}
