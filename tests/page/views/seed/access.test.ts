// @vitest-environment happy-dom
// Who may see an exclusive seed, and its play links: cached until a minute before they expire, a
// 403 locks the seed, and an answer for a user who has gone is dropped.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NodeError } from '../../../../page/node/errors';
import type { Seed } from '../../../../page/node/types';
import { app } from '../../../../page/state/app';
import { accessFor, cachedPlayLinks, lockedLink, lockedPrompt, playLinks } from '../../../../page/views/seed/access';

const { client, state } = app();
const seed = (fields: Partial<Seed> = {}): Seed =>
  ({ id: 's1', owner: 'bob', likes: 0, views: 0, comments: 0, qav_earned: 0, exclusive: true, ...fields });

beforeEach(async () => {
  await state.begin('ann', 'token-a', false);
});

afterEach(() => {
  state.clear();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('accessFor', () => {
  it.each<[string, Partial<Seed>, () => void, string]>([
    ['a public seed', { exclusive: false }, () => state.clear(), 'full'],
    ['nobody logged in', {}, () => state.clear(), 'login'],
    ["the user's own seed", { owner: 'ANN' }, () => { state.verified = false; state.phoneRequired = true; }, 'full'],
    ['valid links cached', {}, () => { state.locked.add('s1'); state.playCache.set('s1', { links: {}, until: Date.now() + 1000 }); }, 'full'],
    ['expired links cached, locked', {}, () => { state.locked.add('s1'); state.playCache.set('s1', { links: {}, until: Date.now() - 1 }); }, 'verify'],
    ['verified', {}, () => { state.verified = true; state.phoneRequired = true; }, 'full'],
    ['no phone asked for', {}, () => { state.verified = false; state.phoneRequired = false; }, 'full'],
    ['unverified where a phone is asked for', {}, () => { state.verified = false; state.phoneRequired = true; }, 'verify'],
    ['not yet known', {}, () => {}, 'unknown'],
  ])('%s', (_case, fields, given, access) => {
    given();
    expect(accessFor(seed(fields))).toBe(access);
  });
});

describe('playLinks', () => {
  it('asks once and serves the cache until a minute before the links expire (5 minutes without expiry)', async () => {
    vi.useFakeTimers({ now: 1_000_000, toFake: ['Date'] });
    const play = vi.spyOn(client, 'play')
      .mockResolvedValueOnce({ full: '/a', expires_in: 120 })
      .mockResolvedValueOnce({ full: '/b', expires_in: 0 })
      .mockResolvedValueOnce({ full: '/c' });
    await playLinks(seed());
    vi.setSystemTime(1_000_000 + 59_999);
    expect((await playLinks(seed()))?.full).toBe('/a');
    vi.setSystemTime(1_000_000 + 60_000);
    expect((await playLinks(seed()))?.full).toBe('/b');
    vi.setSystemTime(1_060_000 + 299_999);
    expect(cachedPlayLinks('s1')?.full).toBe('/b');
    vi.setSystemTime(1_060_000 + 300_000);
    expect(cachedPlayLinks('s1')).toBeNull();
    expect(play).toHaveBeenCalledTimes(2);
  });

  it('shares one request between callers while it is under way', async () => {
    const play = vi.spyOn(client, 'play').mockResolvedValue({ full: '/a' });
    const both = await Promise.all([playLinks(seed()), playLinks(seed())]);
    expect(both.map((links) => links?.full)).toEqual(['/a', '/a']);
    expect(play).toHaveBeenCalledTimes(1);
  });

  it.each([[403, true], [401, false]])('answers null to a %i refusal; locked: %s', async (status, locked) => {
    vi.spyOn(client, 'play').mockRejectedValue(new NodeError(status, 'no'));
    await expect(playLinks(seed())).resolves.toBeNull();
    expect(state.locked.has('s1')).toBe(locked);
    expect(accessFor(seed())).toBe(locked ? 'verify' : 'unknown');
  });

  it('passes other failures on', async () => {
    vi.spyOn(client, 'play').mockRejectedValue(new NodeError(500, 'The node had a problem (HTTP 500). Try again later.'));
    await expect(playLinks(seed())).rejects.toThrow('HTTP 500');
  });

  it('drops links that arrive after the user changed, caching nothing', async () => {
    let give: (links: object) => void = () => {};
    vi.spyOn(client, 'play').mockReturnValue(new Promise((resolve) => { give = resolve; }));
    const asked = playLinks(seed());
    state.clear();
    await state.begin('cid', 'token-c', false);
    give({ full: '/for-ann' });
    await expect(asked).resolves.toBeNull();
    expect(state.playCache.size).toBe(0);
  });
});

describe('the locked prompts', () => {
  it.each<[Parameters<typeof lockedPrompt>[0], Parameters<typeof lockedPrompt>[1], string]>([
    ['text', 'login', 'Log in to read the full post'],
    ['video', 'verify', 'Verify your phone to watch the full clip'],
    ['video', 'unknown', ''],
    ['text', 'full', ''],
  ])('%s, %s: "%s"', (kind, access, text) => {
    expect(lockedPrompt(kind, access)).toBe(text);
  });

  it('cards link to the login, to reading the rest, or to nothing', () => {
    expect(lockedLink(seed(), 'image', 'login')?.textContent).toBe('Log in to read the full post');
    expect(lockedLink(seed(), 'text', 'full')?.textContent).toBe('Read the full post →');
    expect(lockedLink(seed(), 'video', 'full')).toBeNull();
    expect(lockedLink(seed({ download: { name: 'a.zip' } }), 'other', 'login')).toBeNull();
    expect(lockedLink(seed({ exclusive: false }), 'text', 'login')).toBeNull();
  });
});
