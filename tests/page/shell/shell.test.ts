// @vitest-environment happy-dom
// The shell in a document: the chrome by login state, an expired login, the posting gate and the
// account flows, with the node client's calls replaced where the test needs an answer.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { app } from '../../../page/state/app';
import { NodeError } from '../../../page/node/errors';
import { VERIFY_TO_POST, gatePosting } from '../../../page/shell/posting-gate';
import { showRecoveryCode } from '../../../page/shell/recovery-code';
import { registerRoute, type Route } from '../../../page/shell/routes';
import { showToast } from '../../../page/ui/toast';
import { EXPIRED_MESSAGE, mountShell } from '../../../page/shell/frame';
import { backStack, currentRoute, goHome, navigate, openProfile, showRoute } from '../../../page/shell/navigation';

const { client, state } = app();
let unmount: () => void = () => {};

function logIn(user = 'ann'): void {
  client.username = user;
  client.token = 'token-1';
  state.verified = null;
  state.emit();
}

const toast = () => document.getElementById('toast')?.textContent ?? '';
const texts = (selector: string) => [...document.querySelectorAll(selector)].map((node) => node.textContent);
const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  client.baseUrl = 'http://127.0.0.1:8100';
  const root = document.createElement('div');
  document.body.appendChild(root);
  unmount = mountShell(root);
  goHome();
});

afterEach(() => {
  unmount();
  state.clear();
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

describe('chrome', () => {
  it('offers the login-only items, Post and the account button only while logged in', () => {
    showRoute({ name: 'feed', src: 'bookmarks' });
    expect(texts('.left-rail nav button')).toEqual(['✦Home', '#Explore']);
    expect(texts('.left-rail .postbtn')).toEqual(['Log in']);
    expect(document.querySelector('.left-rail .account')).toBeNull();
    logIn();
    expect(texts('.left-rail nav button')).toEqual(['✦Home', '#Explore', '★Bookmarks', '¤Wallet', '◆Your ads', '@Profile']);
    expect(texts('.left-rail nav button.active')).toEqual(['★Bookmarks']);
    expect(texts('.left-rail .postbtn')).toEqual(['Post']);
    expect(document.querySelector('.left-rail .account')?.textContent).toContain('@ann');
    expect(texts('.topbar .small.muted')).toEqual(['@ann']);
  });

  it('hides the bottom bar on the login route only', () => {
    const bar = document.querySelector('.bottombar')!;
    showRoute({ name: 'login' });
    expect(bar.classList.contains('hidden')).toBe(true);
    showRoute({ name: 'wallet' });
    expect(bar.classList.contains('hidden')).toBe(false);
    expect(texts('.bottombar button.active')).toEqual(['Wallet']);
  });
});

describe('going to someone\'s posts and the account menu', () => {
  it.each<[string, Route]>([
    ['ANN', { name: 'feed', src: 'mine' }],
    ['bob', { name: 'feed', src: 'user', user: 'bob' }],
  ])('openProfile(%j) shows %j', (name, expected) => {
    logIn('Ann');
    openProfile(name);
    expect(currentRoute()).toEqual(expected);
    expect(backStack.at(-1)).toEqual({ name: 'feed', src: 'foryou' });
  });

  it.each<[string, Route]>([
    ['Your posts', { name: 'feed', src: 'mine' }],
    ['Edit profile', { name: 'editprofile' }],
    ['Your ads', { name: 'ads' }],
    ['Wallet', { name: 'wallet' }],
    ['Cancel', { name: 'feed', src: 'foryou' }],
  ])('the account menu\'s %s goes to %j', async (label, expected) => {
    logIn();
    document.querySelector<HTMLButtonElement>('.left-rail .account')!.click();
    expect([texts('.sheet h3'), texts('.sheet .small.muted')]).toEqual([['@ann'], ['Node: 127.0.0.1:8100']]);
    [...document.querySelectorAll<HTMLButtonElement>('.sheet button')].find((b) => b.textContent === label)!.click();
    await flush();
    expect([currentRoute(), document.querySelector('.sheet'), state.loggedIn]).toEqual([expected, null, true]);
  });

  it('does nothing for a choice made after the login expired', async () => {
    logIn();
    showRoute({ name: 'seed', id: 's1' });
    document.querySelector<HTMLButtonElement>('.left-rail .account')!.click();
    state.clear(true);
    [...document.querySelectorAll<HTMLButtonElement>('.sheet button')].find((b) => b.textContent === 'Wallet')!.click();
    await flush();
    expect(currentRoute()).toEqual({ name: 'seed', id: 's1' });
  });
});

describe('the signal every view gets', () => {
  it.each<[string, () => unknown]>([
    ['the user left the route', () => navigate({ name: 'ads' })],
    ['the user logged out', () => state.clear()],
    ['another user logged in', () => state.begin('bob', 'token-2', false)],
  ])('a slow answer that arrives after %s changes nothing', async (_case, change) => {
    logIn();
    let answer: (wallet: { id: string; balance: number }) => void = () => {};
    const request = vi.spyOn(client, 'wallet').mockImplementation((_id, signal) => new Promise((resolve, reject) => {
      answer = resolve;
      signal?.addEventListener('abort', () => reject(signal.reason));
    }));
    const outcomes: string[] = [];
    // A view as the views are written: its request carries the signal it was given.
    registerRoute('wallet', (_route, screen, signal) => {
      client.wallet('w1', signal).then((wallet) => {
        screen.textContent = `Balance ${wallet.balance}`;
        showToast('Wallet loaded.');
      }, (error: Error) => outcomes.push(error.name));
    });
    try {
      navigate({ name: 'wallet' });
      await change();
      answer({ id: 'w1', balance: 5 });
      await flush();
      expect(request).toHaveBeenCalledTimes(1);
      expect(outcomes).toEqual(['AbortError']);
      expect(toast()).toBe('');
      expect(document.querySelector('.centre')?.textContent).not.toContain('Balance');
    } finally {
      registerRoute('wallet', () => {});
    }
  });
});

describe('an expired login', () => {
  it.each<[string, Route, Route]>([
    ['a feed is replaced by the login view that returns to it', { name: 'feed', src: 'explore', q: 'x' },
      { name: 'login', back: { name: 'feed', src: 'explore', q: 'x' } }],
    ['the login view stays', { name: 'login' }, { name: 'login' }],
    ['a seed page stays', { name: 'seed', id: 's1' }, { name: 'seed', id: 's1' }],
  ])('%s, with the toast', (_case, shown, expected) => {
    logIn();
    navigate({ name: 'wallet' });
    navigate(shown);
    const historyLength = window.history.length;
    state.clear(true);
    expect(toast()).toBe(EXPIRED_MESSAGE);
    expect(currentRoute()).toEqual(expected);
    expect([window.history.length, backStack.length]).toEqual([historyLength, 2]);
    expect(texts('.left-rail .postbtn')).toEqual(['Log in']);
  });
});

describe('a seed page when the login expires', () => {
  it('is shown again with a live signal, so it keeps working for nobody logged in', () => {
    const signals: AbortSignal[] = [];
    registerRoute('seed', (_route, _screen, signal) => { signals.push(signal); });
    try {
      logIn();
      navigate({ name: 'seed', id: 's1' });
      state.clear(true);
      expect(currentRoute()).toEqual({ name: 'seed', id: 's1' });
      expect(signals.map((signal) => signal.aborted)).toEqual([true, false]);
    } finally {
      registerRoute('seed', () => {});
    }
  });
});

describe('gatePosting', () => {
  const action = vi.fn();
  beforeEach(() => action.mockReset());

  it('sends a logged-out user to log in, coming back to the composer or to where the caller posts from', async () => {
    await gatePosting(action);
    expect(action).not.toHaveBeenCalled();
    expect(currentRoute()).toEqual({ name: 'login', back: { name: 'post' } });
    await gatePosting(action, { name: 'promote', seedId: 's1' });
    expect(currentRoute()).toEqual({ name: 'login', back: { name: 'promote', seedId: 's1' } });
  });

  it.each([
    ['the node does not ask for a phone, the action runs', { phone_required_to_post: false }, { verified: false }, true],
    ['the phone is verified, the action runs', { phone_required_to_post: true }, { verified: true, wallets: ['w1'] }, true],
    ['the node cannot be asked, the action runs', new NodeError(0, 'unreachable'), null, true],
    ['the status cannot be asked, the action runs', { phone_required_to_post: true }, new NodeError(503, 'down'), true],
    ['the phone is not verified, the prompt shows instead', { phone_required_to_post: true }, { verified: false }, false],
  ])('when %s', async (_case, health, status, runs) => {
    logIn();
    vi.spyOn(client, 'health').mockImplementation(async () => {
      if (health instanceof Error) throw health;
      return health;
    });
    vi.spyOn(client, 'verifyStatus').mockImplementation(async () => {
      if (status instanceof Error) throw status;
      return status ?? {};
    });
    const gate = gatePosting(action);
    await flush();
    expect(document.querySelector('.sheet p')?.textContent ?? null).toBe(runs ? null : VERIFY_TO_POST);
    (document.querySelector<HTMLButtonElement>('.sheet .btn.secondary'))?.click();
    await gate;
    expect(action).toHaveBeenCalledTimes(runs ? 1 : 0);
  });

  it('does not open the composer when the check finds the login expired', async () => {
    logIn();
    navigate({ name: 'wallet' });
    vi.spyOn(client, 'health').mockResolvedValue({ phone_required_to_post: true });
    vi.spyOn(client, 'verifyStatus').mockImplementation(async () => {
      state.clear(true);
      throw new NodeError(401, EXPIRED_MESSAGE);
    });
    await gatePosting(action);
    expect(action).not.toHaveBeenCalled();
    expect(currentRoute()).toEqual({ name: 'login', back: { name: 'wallet' } });
  });
});

describe('showRecoveryCode', () => {
  it('keeps the code pending unless it is acknowledged; the mandatory sheet has no Close', async () => {
    const dismissed = showRecoveryCode('AAAA-BBBB', true);
    expect(texts('.sheet button')).toEqual(['Copy', "I've written it down"]);
    expect(texts('.sheet .codebox')).toEqual(['AAAA-BBBB']);
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    await dismissed;
    expect(state.pendingRecoveryCode).toBe('AAAA-BBBB');

    const acknowledged = showRecoveryCode('CCCC-DDDD');
    expect(texts('.sheet button')).toEqual(['Copy', "I've written it down", 'Close']);
    document.querySelector<HTMLButtonElement>('.sheet .btn:not(.secondary)')!.click();
    await acknowledged;
    expect(state.pendingRecoveryCode).toBe('');
    expect(document.querySelector('.sheet')).toBeNull();
  });
});
