// @vitest-environment happy-dom
// Which verification links are opened, and how a return to the window notices a finished verification.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NodeError } from '../../../page/node/errors';
import type { VerifyStatus } from '../../../page/node/types';
import { app } from '../../../page/state/app';
import {
  recheckVerification, setVerifiedHook, startPhoneVerification, verificationPageUrl, verificationPending,
} from '../../../page/shell/verification';

const { client, state } = app();
const toast = () => document.getElementById('toast')?.textContent ?? '';

describe('verificationPageUrl', () => {
  it.each([
    ['https://verify.example.com/p?t=1', 'https://verify.example.com/p?t=1'],
    ['HTTPS://Node.Example/v', 'https://node.example/v'],
    ['http://127.0.0.1:8100/verify/phone?t=abc', 'http://127.0.0.1:8100/verify/phone?t=abc'],
    ['http://localhost:49152/verify', 'http://localhost:49152/verify'],
    ['http://LOCALHOST/verify', 'http://localhost/verify'],
  ])('opens %s', (link, opened) => {
    expect(verificationPageUrl(link)).toBe(opened);
  });

  it.each([
    ['http://node.example/verify', 'plain http to another host'],
    ['http://localhost.evil.example/verify', 'host only begins with localhost'],
    ['http://127.0.0.1.evil.example/verify', 'host only begins with the loopback address'],
    ['http://localhost@evil.example/verify', 'localhost as a user name'],
    ['http://[::1]:8100/verify', 'other loopback spellings are not on the list'],
    ['javascript:alert(1)', 'not a web page'],
    ['file:///etc/passwd', 'a local file'],
    ['/verify/phone', 'relative'],
    ['', 'empty'],
    [undefined, 'missing'],
  ])('refuses %s (%s)', (link, _why) => {
    expect(verificationPageUrl(link)).toBeNull();
  });
});

describe('phone verification', () => {
  let opened: string[];

  beforeEach(() => {
    opened = [];
    vi.spyOn(window, 'open').mockImplementation((url) => {
      opened.push(String(url));
      return null;
    });
    client.baseUrl = 'http://127.0.0.1:8100';
    client.username = 'ann';
    client.token = 'token-1';
    state.verified = false;
  });

  afterEach(() => {
    state.clear();
    setVerifiedHook(null);
    document.body.replaceChildren();
    vi.restoreAllMocks();
  });

  it('asks the node nothing while logged out', async () => {
    state.clear();
    const link = vi.spyOn(client, 'verifyLink');
    await startPhoneVerification();
    expect(link).not.toHaveBeenCalled();
  });

  const LINK = { verified: false, url: 'https://verify.example/p' };
  it.each<[string, { verified?: boolean; url?: string } | Error, boolean, VerifyStatus, string, boolean, string | null]>([
    ['the phone is already verified', { verified: true }, true, {}, 'Your phone is already verified.', false, null],
    ['the link is unexpected', { verified: false, url: 'http://phish.example/verify' }, true, {},
      'The node sent an unexpected verification link.', true, null],
    ['the browser cannot be opened', LINK, false, {}, "Couldn't open the browser.", true, null],
    ['the node fails', new NodeError(503, 'The node had a problem (HTTP 503). Try again later.'), true, {},
      'The node had a problem (HTTP 503). Try again later.', true, null],
    ['a first post bonus comes with the grant', LINK, true, { verified: true, rewards: { grant: 5, first_post_bonus: 2 } },
      'Phone verified. Rewards are on.', false, "You're verified! Welcome grant + first post bonus"],
  ])('when %s the user reads what happened', async (_case, link, opens, status, message, isError, caption) => {
    vi.spyOn(client, 'verifyLink').mockImplementation(async () => {
      if (link instanceof Error) throw link;
      return link;
    });
    if (!opens) vi.spyOn(window, 'open').mockImplementation(() => { throw new Error('no browser'); });
    vi.spyOn(client, 'verifyStatus').mockResolvedValue(status);
    vi.spyOn(client, 'wallet').mockResolvedValue({ id: 'w1', balance: 0 });
    await startPhoneVerification();
    await recheckVerification();
    const shown = document.getElementById('toast');
    expect([shown?.textContent, shown?.classList.contains('error')]).toEqual([message, isError]);
    expect(document.querySelector('.burst small')?.textContent ?? null).toBe(caption);
    if (caption) expect(document.querySelector('.burst .amount')?.textContent).toMatch(/^\+7 QAV/);
    expect(state.verified).toBe(message.includes('verified'));
    // Only a good link, with a browser to open it in, is opened.
    expect(opened).toEqual(caption ? [LINK.url] : []);
  });

  it('is not pending for the next user after a logout', async () => {
    vi.spyOn(client, 'verifyLink').mockResolvedValue({ verified: false, url: 'https://verify.example/p' });
    const status = vi.spyOn(client, 'verifyStatus').mockResolvedValue({ verified: true });
    await startPhoneVerification();
    expect(verificationPending()).toBe(true);
    state.clear();
    await state.begin('bob', 'token-2', false);
    await recheckVerification();
    expect([verificationPending(), status.mock.calls.length, toast()]).toEqual([false, 0, 'Opening phone verification…']);
  });

  it('notices a finished verification once, with the burst only for a reward, and then asks nothing', async () => {
    vi.spyOn(client, 'verifyLink').mockResolvedValue({ verified: false, url: 'http://127.0.0.1:8100/verify/phone?t=x' });
    const answers = [
      { verified: false, wallets: [] },
      { verified: true, wallets: ['w1'], rewards: { grant: 5, first_post_bonus: 0 } },
    ];
    const status = vi.spyOn(client, 'verifyStatus').mockImplementation(async () => answers.shift() ?? {});
    vi.spyOn(client, 'wallet').mockResolvedValue({ balance: 5 } as never);
    const hook = vi.fn();
    setVerifiedHook(hook);
    state.locked.add('s1');

    await startPhoneVerification();
    expect([opened, toast(), verificationPending()]).toEqual([['http://127.0.0.1:8100/verify/phone?t=x'], 'Opening phone verification…', true]);

    // Back before finishing: still pending.
    await recheckVerification();
    expect([verificationPending(), hook.mock.calls.length]).toEqual([true, 0]);

    // Back after finishing: focus and visibility arrive together; the node is asked once.
    await Promise.all([recheckVerification(), recheckVerification()]);
    expect(status).toHaveBeenCalledTimes(2);
    expect(toast()).toBe('Phone verified. Rewards are on.');
    expect(document.querySelectorAll('.burst')).toHaveLength(1);
    expect(document.querySelector('.burst small')?.textContent).toBe("You're verified! Welcome grant");
    expect([verificationPending(), state.verified, state.locked.size, hook.mock.calls.length]).toEqual([false, true, 0, 1]);
    // The grant became the last seen balance, so it is not reported again as earnings.
    expect(state.wallets().map((note) => note.lastSeenCents)).toEqual([500]);

    await recheckVerification();
    expect(status).toHaveBeenCalledTimes(2);
  });
});
