// The account boxes the wallet view shows: the reminder of a recovery code not yet written down,
// the phone verification, and account recovery (its state, e-mail verification, a new code).
import { NodeError, errorText } from '../../node/errors';
import { isUnreachable, onReachability } from '../../node/reachability';
import type { Security } from '../../node/types';
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { openExternal } from '../../ui/external';
import { OneRun } from '../../ui/one-run';
import { showToast } from '../../ui/toast';
import {
  RECOVERY_CODE_ADVICE, RECOVERY_CODE_HEADING, copyRecoveryCode, showRecoveryCode,
} from '../../shell/recovery-code';
import { startPhoneVerification, verificationPageUrl } from '../../shell/verification';

export function recoveryCodeBox(rerender: () => void): HTMLElement {
  const state = app().state;
  const code = state.pendingRecoveryCode;
  return el('div.box.warn.recovery-reminder',
    el('h3', RECOVERY_CODE_HEADING),
    el('p.small.muted', RECOVERY_CODE_ADVICE),
    el('div.codebox', code),
    el('div.row', { style: 'margin-top: 12px' },
      el('button.btn.secondary.small', { type: 'button', onclick: () => copyRecoveryCode(code) }, 'Copy'),
      el('button.btn.small', {
        type: 'button',
        onclick: () => {
          state.pendingRecoveryCode = '';
          rerender();
        },
      }, "I've written it down")));
}

export function phoneVerifyBox(): HTMLElement {
  return el('div.box', { style: 'border-color: var(--accent)' },
    el('h3', 'Verify your phone'),
    el('p.small.muted',
      "Unlocks the 100 QAV welcome grant, your first post bonus, and rewards for the creators you watch. One account per phone number. It opens a page in your browser; come back to QAV when it's done."),
    el('button.btn', { type: 'button', onclick: () => void startPhoneVerification() }, 'Verify phone'));
}

export function securityLines(security: Security): string[] {
  return [
    security.recovery_code ? 'Recovery code: made' : 'Recovery code: none yet, make one below',
    security.email_verified ? `Email: ${security.email ?? ''}` : 'Email: not verified',
    security.phone_verified ? 'Phone: verified' : 'Phone: not verified',
  ];
}

// A double click must not open the page twice.
const verifying = new OneRun();

async function verifyEmail(): Promise<void> {
  const login = app().state.loginSignal;
  try {
    const link = await app().client.emailLink();
    // A link for an account that has logged out meanwhile is not opened for the next one.
    if (login.aborted) return;
    // The link comes from the node: only a web page (or a page of a node on this computer) is opened.
    const url = verificationPageUrl(link?.url);
    if (url === null) {
      showToast('The node sent an unexpected verification link.', true);
      return;
    }
    if (await openExternal(url)) showToast('Verify your email in the browser, then come back to QAV.');
    else showToast("Couldn't open the browser.", true);
  } catch (error) {
    if (!login.aborted) showToast(errorText(error), true);
  }
}

export const CODE_AFTER_LOGOUT =
  "The new recovery code came after you logged out, so it isn't shown. Log in and make another: the old code no longer works.";

// A second code made while the first is on its way makes the first useless, and its sheet could
// come last: one request at a time, across re-renders of the box.
const makingCode = new OneRun();

async function makeRecoveryCode(password: HTMLInputElement, rerender: () => void): Promise<void> {
  if (password.value === '') {
    showToast('Enter your account password to make a new recovery code.', true);
    return;
  }
  const login = app().state.loginSignal;
  try {
    const answer = await app().client.newRecoveryCode(password.value);
    password.value = '';
    // The code is a secret of the account that asked: once that login has ended it is neither
    // shown nor kept pending, where the next user would see it.
    if (login.aborted) return showToast(CODE_AFTER_LOGOUT, true);
    showToast('New recovery code made: write it down. Your old one no longer works.');
    await showRecoveryCode(answer.recovery_code);
    rerender();
  } catch (error) {
    if (login.aborted) return;
    const wrong = error instanceof NodeError && error.status === 401;
    showToast(wrong ? "That password isn't right." : errorText(error), true);
  }
}

/**
 * The account recovery box, built once per opening of the hosting view so that a re-render keeps
 * the typed password; `refresh` reads the security state again (each drawing of the host calls it).
 */
export function accountRecoveryBox(rerender: () => void, signal?: AbortSignal): { box: HTMLElement; refresh(): void } {
  const status = el('div.small.muted.security-status', 'Loading…');
  const password = el('input', { type: 'password', placeholder: 'account password', autocomplete: 'current-password' });
  // Only the latest answer is shown: an earlier, slower one may be out of date.
  let asked = 0;
  const refresh = () => {
    const ask = ++asked;
    const current = () => ask === asked && !signal?.aborted;
    app().client.security(signal).then(
      (security) => {
        if (current()) fill(status, ...securityLines(security).map((line) => el('div', line)));
      },
      (error: unknown) => {
        // A node that was not reached may well offer it: the banner says what is wrong.
        if (current() && !isUnreachable(error)) status.textContent = "This node doesn't offer account recovery yet.";
      },
    );
  };
  // Asked again once an unreached node answers, while the view is open.
  const stopWatching = onReachability((reachable) => {
    if (reachable && !signal?.aborted) refresh();
  });
  signal?.addEventListener('abort', stopWatching, { once: true });
  const box = el('div.box.account-recovery',
    el('h3', 'Account recovery'),
    status,
    verifying.offer(el('button.btn.secondary.small', { type: 'button', style: 'margin-top: 12px' }, 'Verify an email'), verifyEmail),
    el('p.small.muted',
      'A verified email can reset your password, or move your account to a new phone number. It opens a page in your browser.'),
    el('label', 'New recovery code (the old one stops working)'),
    el('div.row', password,
      makingCode.offer(el('button.btn.secondary.small', { type: 'button' }, 'Make a new recovery code'), () => makeRecoveryCode(password, rerender))));
  return { box, refresh };
}
