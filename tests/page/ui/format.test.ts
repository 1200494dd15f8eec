import { describe, expect, it } from 'vitest';
import { compactCount, formatBytes, formatCoins, handleText, nodeHost, parseCents, shortId, timeAgo } from '../../../page/ui/format';

describe('timeAgo', () => {
  const now = Date.parse('2026-06-01T12:00:00Z');
  it.each([
    ['seconds since 1970', now / 1000 - 42, '42s'],
    ['milliseconds since 1970', now - 42_000, '42s'],
    ['minutes', now - 5 * 60_000 - 59_000, '5m'],
    ['hours', now - 3 * 3_600_000, '3h'],
    ['days', now - 6 * 86_400_000, '6d'],
    ['a zone-less ISO text, read as UTC', '2026-06-01T11:59:18', '42s'],
    ['an ISO text with Z', '2026-06-01T11:59:18Z', '42s'],
    ['an ISO text with an offset', '2026-06-01T13:59:18+02:00', '42s'],
    ['an offset without colon', '2026-06-01T13:59:18+0200', '42s'],
    ['the future', now + 3_600_000, '0s'],
    ['zero', 0, ''],
    ['an empty text', '', ''],
    ['nothing', undefined, ''],
    ['a text that is no date', 'yesterday', ''],
  ])('%s', (_name, input, expected) => {
    expect(timeAgo(input as number | string | undefined, now)).toBe(expected);
  });

  it('shows a date from a week on, with the year only after 300 days', () => {
    const recent = timeAgo(now - 10 * 86_400_000, now);
    const old = timeAgo(now - 301 * 86_400_000, now);
    expect(recent).toMatch(/22/);
    expect(recent).not.toMatch(/2026/);
    expect(old).toMatch(/2025/);
  });
});

describe('compactCount', () => {
  it.each([
    [0, '0'], [undefined, '0'], [999, '999'], [1000, '1K'], [1500, '1.5K'], [9999, '10K'],
    [12_345, '12K'], [999_999, '1000K'], [1_000_000, '1M'], [1_250_000, '1.3M'],
  ])('%s gives %s', (n, expected) => {
    expect(compactCount(n)).toBe(expected);
  });
});

describe('formatBytes and formatCoins', () => {
  it.each([
    [0, '0 B'], [1023, '1023 B'], [1024, '1.0 KB'], [1536, '1.5 KB'],
    [5 * 1024 ** 2, '5.0 MB'], [1024 ** 3 * 2.5, '2.50 GB'],
  ])('formatBytes(%s) is %s', (n, expected) => {
    expect(formatBytes(n)).toBe(expected);
  });

  it('formats cents with exactly two decimals and the ticker', () => {
    expect(formatCoins(250)).toMatch(/^2[.,]50 QAV$/);
    expect(formatCoins(0)).toMatch(/^0[.,]00 QAV$/);
  });
});

describe('parseCents', () => {
  it.each([
    ['2.5', 250], ['.05', 5], ['3.', 300], [' 12 ', 1200], ['0.01', 1], ['123456789012.34', 12_345_678_901_234],
    ['0.00', null], ['1.234', null], ['.', null], ['', null], ['-1', null], ['1e3', null], ['1,5', null],
    ['12345678901234.5', null], // 16 characters, a valid number all the same
    ['999999999999999', null], // 15 digits of coins overflow safe integer cents
  ])('%j gives %s', (text, expected) => {
    expect(parseCents(text)).toBe(expected);
  });
});

describe('shortId and nodeHost', () => {
  it('keeps ids of up to 16 characters and shortens longer ones to 8 + … + 6', () => {
    expect(shortId('abcdefghijklmnop')).toBe('abcdefghijklmnop');
    expect(shortId('abcdefghijklmnopq')).toBe('abcdefgh…lmnopq');
  });

  it.each([
    ['http://127.0.0.1:8100', '127.0.0.1:8100'],
    ['https://node.example/api', 'node.example/api'],
    ['HTTPS://Node.Example', 'HTTPS://Node.Example'],
  ])('nodeHost(%j) is %j', (address, host) => {
    expect(nodeHost(address)).toBe(host);
  });
});

describe('handleText', () => {
  it('leaves out the separator when the time is unknown', () => {
    expect([handleText('bob', undefined), handleText('bob', 'not a time'), handleText('bob', Date.now() - 5 * 60_000)]).toEqual(['@bob', '@bob', '@bob · 5m']);
  });
});
