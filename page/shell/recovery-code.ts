// A fresh recovery code is shown once, in a sheet the user must acknowledge. Until then it stays
// pending in the state, so the wallet view keeps reminding the user.
import { app } from '../state/app';
import { copyText } from '../ui/clipboard';
import { el } from '../ui/dom';
import { openSheet } from '../ui/sheet';
import { showToast } from '../ui/toast';

/** Settles when the sheet closes. A mandatory sheet has no Close: the user leaves it by acknowledging or dismissing it. */
export async function showRecoveryCode(code: string, mandatory = false): Promise<void> {
  const state = app().state;
  state.pendingRecoveryCode = code;
  const acknowledged = await openSheet<boolean>((close) => [
    el('h3', 'Write down your recovery code'),
    el('p.small.muted',
      "If you forget your password, reset it with your phone or email and this code, and your wallets come back with it. It's shown only this once and QAV can't show it again. Keep it somewhere safe, away from your phone."),
    el('div.codebox', code),
    el('div.btns',
      el('button.btn.secondary.block', {
        type: 'button',
        onclick: async () => {
          if (await copyText(code)) showToast('Recovery code copied. Paste it somewhere safe, then clear your clipboard.');
        },
      }, 'Copy'),
      el('button.btn.block', { type: 'button', onclick: () => close(true) }, "I've written it down"),
      !mandatory && el('button.btn.secondary.block', { type: 'button', onclick: () => close() }, 'Close')),
  ]);
  // Only this code is acknowledged: a newer one made meanwhile stays pending.
  if (acknowledged === true && state.pendingRecoveryCode === code) state.pendingRecoveryCode = '';
}
