// @vitest-environment happy-dom
// What a session's start refreshes, and that answers asked for by one login never land in the next
// one's state: A logs out, B logs in, then A's answers arrive.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { VerifyStatus } from '../../../page/node/types';
import { afterLogin } from '../../../page/shell/after-login';
import { gatePosting } from '../../../page/shell/posting-gate';
import { recheckVerification, startPhoneVerification } from '../../../page/shell/verification';
import { app } from '../../../page/state/app';

const { client, state } = app();
const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** A reply the test gives when it chooses; the client's own abort handling is left out on purpose. */
function held<T>() {
  let give: (value: T) => void = () => {};
  const promise = new Promise<T>((resolve) => { give = resolve; });
  return { promise, give };
}

beforeEach(async () => {
  client.baseUrl = 'http://127.0.0.1:8100';
  localStorage.clear();
  state.prefs.wallets = [];
  await state.begin('ann', 'token-a', false);
  vi.spyOn(window, 'open').mockImplementation(() => null);
});

afterEach(() => {
  state.clear();
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

describe('answers of a login that has ended', () => {
  const action = vi.fn();

  it.each<[string, () => Promise<unknown>]>([
    ['afterLogin', () => afterLogin()],
    ['the posting gate', () => gatePosting(action)],
    ['the verification re-check', async () => {
      vi.spyOn(client, 'verifyLink').mockResolvedValueOnce({ verified: false, url: 'https://verify.example/p' });
      await startPhoneVerification();
      return recheckVerification();
    }],
  ])('are dropped by %s', async (_name, start) => {
    const status = held<VerifyStatus>();
    const blocks = held<string[]>();
    const health = held<{ phone_required_to_post: boolean }>();
    vi.spyOn(client, 'health').mockReturnValue(health.promise);
    vi.spyOn(client, 'verifyStatus').mockReturnValue(status.promise);
    vi.spyOn(client, 'blocks').mockReturnValue(blocks.promise);
    const wallet = vi.spyOn(client, 'wallet');
    action.mockReset();

    const running = start();
    await flush();
    state.clear();
    await state.begin('bob', 'token-b', false);
    health.give({ phone_required_to_post: true });
    status.give({ verified: true, wallets: ['ann-wallet'], rewards: { grant: 5 } });
    blocks.give(['Mallory']);
    await running;
    await flush();

    expect([state.user, state.verified, state.phoneRequired, [...state.blocked]]).toEqual(['bob', null, null, []]);
    expect(state.prefs.wallets).toEqual([]);
    expect(JSON.parse(localStorage.getItem('qav.prefs.v1') ?? '{}').wallets).toEqual([]);
    expect(wallet).not.toHaveBeenCalled();
    expect(action).not.toHaveBeenCalled();
    expect(document.querySelector('.burst, .sheet')).toBeNull();
    expect(document.getElementById('toast')?.textContent ?? '').not.toMatch(/verified/i);
  });
});

describe('afterLogin', () => {
  const NODE = 'http://127.0.0.1:8100';

  it('stores the phone rule, the blocks lower-cased and the verification, and celebrates what was earned meanwhile', async () => {
    state.prefs.wallets = [{ owner: 'ann', node: NODE, id: 'w1', name: 'main', backedUp: true, lastSeenCents: 100 }];
    vi.spyOn(client, 'health').mockResolvedValue({ phone_required_to_post: true });
    vi.spyOn(client, 'blocks').mockResolvedValue(['Mallory', 'BOB']);
    vi.spyOn(client, 'verifyStatus').mockResolvedValue({ verified: false, wallets: ['w1', 'w2'] });
    vi.spyOn(client, 'wallet').mockImplementation(async (id) => ({ id, balance: id === 'w1' ? 3.5 : 1 }));
    await afterLogin();
    expect([state.phoneRequired, [...state.blocked], state.verified]).toEqual([true, ['mallory', 'bob'], false]);
    expect(state.wallets().map((note) => [note.id, note.lastSeenCents])).toEqual([['w1', 350], ['w2', 100]]);
    expect(document.querySelector('.burst .amount')?.textContent).toMatch(/^\+2[.,]5 QAV/);
    expect(document.querySelector('.burst small')?.textContent).toBe('You earned QAV while you were away!');
  });

  it('shows nothing when nothing was earned, and a node that fails everything holds nothing up', async () => {
    const down = () => Promise.reject(new Error('unreachable'));
    vi.spyOn(client, 'health').mockImplementation(down);
    vi.spyOn(client, 'blocks').mockImplementation(down);
    vi.spyOn(client, 'verifyStatus').mockImplementation(down);
    vi.spyOn(client, 'wallet').mockImplementation(down);
    state.prefs.wallets = [{ owner: 'ann', node: NODE, id: 'w1', name: 'main', backedUp: true, lastSeenCents: 100 }];
    await expect(afterLogin()).resolves.toBeUndefined();
    await flush();
    expect([state.phoneRequired, state.blocked.size, state.verified, document.querySelector('.burst')]).toEqual([null, 0, null, null]);
  });
});
