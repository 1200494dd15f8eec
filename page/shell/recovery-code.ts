// A fresh recovery code is shown once, in a sheet the user must acknowledge. Until then it stays
// pending in the state, so the wallet view keeps reminding the user.
import { app } from '../state/app';
import { copyText } from '../ui/clipboard';
import { el } from '../ui/dom';
import { openSheet } from '../ui/sheet';
import { showToast } from '../ui/toast';

export const RECOVERY_CODE_HEADING = 'Write down your recovery code';
export const RECOVERY_CODE_ADVICE =
  "If you forget your password, reset it with your phone or email and this code, and your wallets come back with it. It's shown only this once and QAV can't show it again. Keep it somewhere safe, away from your phone.";

export async function copyRecoveryCode(code: string): Promise<void> {
  if (await copyText(code)) showToast('Recovery code copied. Paste it somewhere safe, then clear your clipboard.');
}

/**
 * Settles when the sheet closes. A mandatory sheet has no Close: the user leaves it by acknowledging
 * or dismissing it. The code of an account made on another node than the one in use (the user
 * switched while it was being created) names that node and is not kept pending: it is not this
 * login's, so nothing would show it again, and its sheet closes only by a button.
 */
export async function showRecoveryCode(code: string, mandatory = false, otherNode = ''): Promise<void> {
  const state = app().state;
  if (!otherNode) state.pendingRecoveryCode = code;
  const acknowledged = await openSheet<boolean>((close) => [
    el('h3', RECOVERY_CODE_HEADING),
    el('p.small.muted', RECOVERY_CODE_ADVICE),
    otherNode && el('p.small', `This account was created on ${otherNode}. Switch back to that node to log in with it.`),
    el('div.codebox', code),
    el('div.btns',
      el('button.btn.secondary.block', { type: 'button', onclick: () => copyRecoveryCode(code) }, 'Copy'),
      el('button.btn.block', { type: 'button', onclick: () => close(true) }, "I've written it down"),
      !mandatory && el('button.btn.secondary.block', { type: 'button', onclick: () => close() }, 'Close')),
  ], { dismissible: !otherNode });
  // Only this code is acknowledged: a newer one made meanwhile stays pending.
  if (acknowledged === true && !otherNode && state.pendingRecoveryCode === code) state.pendingRecoveryCode = '';
}
