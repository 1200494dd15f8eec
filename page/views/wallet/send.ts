// "Send QAV": the form, its checks, the confirmation and the transfer. A transfer whose answer
// never came may have gone through: before the same transfer is sent again, the wallet's history
// is read to find out, so a time-out never makes the user pay twice.
import { NodeError, errorText } from '../../node/errors';
import { app } from '../../state/app';
import { el } from '../../ui/dom';
import { formatCoins, parseCents, shortId } from '../../ui/format';
import { renderSidePanel } from '../../shell/side-panel';
import { forgetBalances } from '../feed/side-panel';
import { confirmSheet } from '../../ui/sheet';
import { setStatus } from '../../ui/status';
import { showToast } from '../../ui/toast';
import {
  findTransfer, likeBefore, rememberUnanswered, settleUnanswered, unansweredLike, type Transfer,
} from './unanswered';
import type { WalletView } from './view';

export const NO_RECIPIENT = "Enter the recipient's wallet ID.";
export const OWN_WALLET = "That's this wallet. Choose another recipient.";
export const BAD_AMOUNT = 'Enter an amount like 2.50 (up to two decimals).';
export const NO_ANSWER_FOUND =
  "The node didn't answer in time, and the transfer isn't in this wallet's history yet. Wait a moment, then press Send: the history is checked again first, so it isn't paid twice.";
export const NO_ANSWER_UNCHECKED =
  "The node didn't answer in time, and the history couldn't be read to see whether the transfer went through. Press Send to check again before anything is sent.";

export const NO_ANSWER_LEFT =
  "The node didn't answer your transfer in time, so it may have gone through. Sending it again checks the wallet's history first, so it isn't paid twice.";

/** What is wrong with the form, checked in the order the user reads it; null when it may be sent. */
export function sendProblem(recipient: string, selected: string, cents: number | null): string | null {
  if (recipient === '') return NO_RECIPIENT;
  if (recipient === selected) return OWN_WALLET;
  if (cents === null) return BAD_AMOUNT;
  return null;
}

// True when a failure leaves open whether the node made the transfer: no answer reached us.
const mayHaveGoneThrough = (error: unknown) => error instanceof NodeError && error.status === 0;

function confirmMessage(cents: number, recipient: string, note: string): HTMLElement {
  return el('div',
    el('div.gold', { style: 'font-weight: 700' }, formatCoins(cents)),
    el('div', 'To ', el('span.mono', recipient)),
    note && el('div', `Note: ${note}`),
    el('div', "Transfers can't be undone."));
}

/** The send box; built once per opening of the view, so a re-render keeps what it is doing. */
export function sendBox(view: WalletView): HTMLElement {
  const to = el('input', { placeholder: 'recipient wallet ID', spellcheck: 'false' });
  const amount = el('input', { placeholder: 'e.g. 2.50', inputmode: 'decimal' });
  const note = el('input', { placeholder: 'optional note, e.g. tip', maxlength: 200 });
  const button = el('button.btn', { type: 'button' }, 'Send');
  const status = el('div.small.status');
  const succeeded = (transfer: Transfer, tx: { tx_hash?: unknown; id?: unknown } | null) => {
    const hash = typeof tx?.tx_hash === 'string' && tx.tx_hash ? tx.tx_hash : typeof tx?.id === 'string' ? tx.id : String(tx?.id ?? '');
    settleUnanswered(transfer);
    showToast(`Sent ${formatCoins(transfer.cents)} (tx ${shortId(hash)}).`);
    if (view.signal.aborted) return;
    for (const field of [to, amount, note]) field.value = '';
    status.textContent = '';
    view.render();
    forgetBalances();
    void renderSidePanel();
  };

  // Reads the history for a transfer that got no answer; true when it was found (and reported).
  const settleUnsure = async (transfer: Transfer): Promise<boolean> => {
    setStatus(status, "Checking this wallet's history first…", 'muted');
    try {
      const found = findTransfer(await app().client.history(transfer.sender, view.signal), transfer);
      if (found) succeeded(transfer, found);
      return found !== undefined;
    } catch (error) {
      if (!view.signal.aborted) setStatus(status, NO_ANSWER_UNCHECKED, 'error');
      throw error;
    }
  };

  const send = async () => {
    const cents = parseCents(amount.value);
    const transfer: Transfer = {
      login: app().state.loginSignal, sender: view.selected, recipient: to.value.trim(), cents: cents ?? 0, note: note.value.trim(),
      startedAt: Date.now(), before: null,
    };
    const problem = sendProblem(transfer.recipient, transfer.sender, cents);
    if (problem) return setStatus(status, problem, 'error');
    // A cancelled confirmation leaves the box as it was.
    const shown = { className: status.className, textContent: status.textContent ?? '' };
    button.disabled = true;
    try {
      const retry = unansweredLike(transfer) ?? null;
      if (retry) {
        if (await settleUnsure(retry)) return;
        Object.assign(transfer, { startedAt: retry.startedAt, before: retry.before });
      }
      if (view.signal.aborted) return;
      status.textContent = '';
      if (!(await confirmSheet('Send QAV?', confirmMessage(transfer.cents, transfer.recipient, transfer.note), `Send ${formatCoins(transfer.cents)}`))) {
        Object.assign(status, shown);
        return;
      }
      setStatus(status, `Sending ${formatCoins(transfer.cents)}…`, 'muted');
      // Confirmed: it is sent even if the user leaves meanwhile, but never for another login.
      if (!retry) transfer.before = await likeBefore(transfer, transfer.login);
      if (transfer.login.aborted) return;
      await transferOnce(transfer);
    } catch {
      // Shown in the status line where it happened.
    } finally {
      button.disabled = false;
    }
  };

  const transferOnce = async (transfer: Transfer) => {
    try {
      succeeded(transfer, await app().client.send(transfer.sender, transfer.recipient, transfer.cents, transfer.note));
    } catch (error) {
      const unsure = mayHaveGoneThrough(error);
      // Kept even when the user has left: coming back and sending it again must check first.
      if (unsure) rememberUnanswered(transfer);
      // A user who left after confirming still learns that it failed.
      if (view.signal.aborted) return showToast(unsure ? NO_ANSWER_LEFT : errorText(error), true);
      if (!unsure) return setStatus(status, errorText(error), 'error');
      if (!(await settleUnsure(transfer)) && !view.signal.aborted) setStatus(status, NO_ANSWER_FOUND, 'error');
    }
  };

  button.addEventListener('click', () => void send());
  return el('div.box.send',
    el('h3', 'Send QAV'),
    el('label', 'To'), to,
    el('label', 'Amount (QAV)'), amount,
    el('label', 'Note'), note,
    el('div.row', { style: 'margin-top: 12px' }, button),
    status);
}
