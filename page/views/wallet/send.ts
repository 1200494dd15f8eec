// "Send QAV": the form, its checks, the confirmation and the transfer. A transfer still on its way,
// or whose answer never came, may go through: the same transfer sent again waits for that answer,
// or reads the wallet's history first, so neither a slow node nor a time-out makes the user pay twice.
import { NodeError, errorText } from '../../node/errors';
import { app } from '../../state/app';
import { coinsMoved } from '../../state/balances';
import { el } from '../../ui/dom';
import { formatCoins, parseCents, shortId } from '../../ui/format';
import { confirmSheet } from '../../ui/sheet';
import { setStatus, tellStatus, type StatusStyle } from '../../ui/status';
import { showToast } from '../../ui/toast';
import {
  findTransfer, keptLike, likeBefore, settleUnanswered, startSending, type Transfer,
} from './unanswered';
import type { WalletView } from './view';

export const NO_RECIPIENT = "Enter the recipient's wallet ID.";
export const OWN_WALLET = "That's this wallet. Choose another recipient.";
export const BAD_AMOUNT = 'Enter an amount like 2.50 (up to two decimals).';
export const NO_ANSWER_FOUND =
  "The node didn't answer in time, and the transfer isn't in this wallet's history yet. Wait a moment, then press Send: the history is checked again first, so it isn't paid twice.";
export const NO_ANSWER_UNCHECKED =
  "The node didn't answer in time, and the history couldn't be read to see whether the transfer went through. Press Send to check again before anything is sent.";

export const STILL_SENDING =
  "The same transfer is still on its way. Waiting for the node's answer before anything else is sent…";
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

/**
 * The send box; built once per opening of the view, so a re-render keeps what it is doing. Each
 * drawing of the view calls `refresh`.
 */
export function sendBox(view: WalletView): { box: HTMLElement; refresh(): void } {
  const to = el('input', { placeholder: 'recipient wallet ID', spellcheck: 'false' });
  const amount = el('input', { placeholder: 'e.g. 2.50', inputmode: 'decimal' });
  const note = el('input', { placeholder: 'optional note, e.g. tip', maxlength: 200 });
  const button = el('button.btn', { type: 'button' }, 'Send');
  const status = el('div.small.status');
  // The status line speaks of the wallet shown: choosing another one clears it, and what a
  // transfer from the wallet no longer shown has to say is toasted instead.
  let statusFor = view.selected;
  const tell = (transfer: Transfer, text: string, style: StatusStyle) =>
    tellStatus(status, !view.signal.aborted && view.selected === transfer.sender, text, style);
  const refresh = () => {
    if (view.selected !== statusFor) status.textContent = '';
    statusFor = view.selected;
  };
  // After a transfer went through the balances are read again, and the form shown is emptied.
  const cleared = () => {
    coinsMoved();
    if (view.signal.aborted) return;
    for (const field of [to, amount, note]) field.value = '';
    status.textContent = '';
    view.render();
  };
  const succeeded = (transfer: Transfer, tx: { tx_hash?: unknown; id?: unknown } | null) => {
    const hash = typeof tx?.tx_hash === 'string' && tx.tx_hash ? tx.tx_hash : typeof tx?.id === 'string' ? tx.id : String(tx?.id ?? '');
    settleUnanswered(transfer);
    showToast(`Sent ${formatCoins(transfer.cents)} (tx ${shortId(hash)}).`);
    cleared();
  };

  // Reads the history for a transfer that got no answer: true when it was found (and reported),
  // null when the history could not be read.
  const settleUnsure = async (transfer: Transfer): Promise<boolean | null> => {
    tell(transfer, "Checking this wallet's history first…", 'muted');
    try {
      const found = findTransfer(await app().client.history(transfer.sender, view.signal), transfer);
      if (found) succeeded(transfer, found);
      return found !== undefined;
    } catch {
      if (!view.signal.aborted) tell(transfer, NO_ANSWER_UNCHECKED, 'error');
      return null;
    }
  };

  // The same transfer sent earlier (from this opening or another) and not settled: waited for
  // while its request is out. 'sent' when it went through; the transfer to look for in the
  // history when its answer was lost; null when there is none.
  const earlierLike = async (transfer: Transfer): Promise<Transfer | 'sent' | null> => {
    let earlier = keptLike(transfer);
    while (earlier?.answer) {
      tell(transfer, STILL_SENDING, 'muted');
      if (await earlier.answer) return 'sent';
      earlier = keptLike(transfer);
    }
    return earlier?.transfer ?? null;
  };

  const send = async () => {
    const cents = parseCents(amount.value);
    let transfer: Transfer = {
      login: app().state.loginSignal, sender: view.selected, recipient: to.value.trim(), cents: cents ?? 0, note: note.value.trim(),
      startedAt: Date.now(), before: null,
    };
    const problem = sendProblem(transfer.recipient, transfer.sender, cents);
    if (problem) return setStatus(status, problem, 'error');
    // A cancelled confirmation leaves the box as it was.
    const shown = { className: status.className, textContent: status.textContent ?? '' };
    button.disabled = true;
    try {
      const earlier = await earlierLike(transfer);
      if (earlier === 'sent') return cleared();
      if (earlier) {
        if ((await settleUnsure(earlier)) !== false) return;
        transfer = earlier;
      }
      if (view.signal.aborted) return;
      status.textContent = '';
      if (!(await confirmSheet('Send QAV?', confirmMessage(transfer.cents, transfer.recipient, transfer.note), `Send ${formatCoins(transfer.cents)}`))) {
        Object.assign(status, shown);
        return;
      }
      tell(transfer, `Sending ${formatCoins(transfer.cents)}…`, 'muted');
      await sendKept(transfer, earlier === null);
    } finally {
      button.disabled = false;
    }
  };

  // Confirmed: it is sent even if the user leaves meanwhile, but never for another login. It is
  // kept from here until its answer, so the same transfer sent again meanwhile waits for it.
  const sendKept = async (transfer: Transfer, first: boolean) => {
    const answered = startSending(transfer);
    let wentThrough: boolean | null = false;
    try {
      if (first) transfer.before = await likeBefore(transfer, transfer.login);
      if (transfer.login.aborted) return;
      // From here on it may go through, whatever happens to this code.
      wentThrough = null;
      wentThrough = await transferOnce(transfer);
    } finally {
      // A refused retry says nothing of the first attempt, whose answer was lost: still looked for.
      answered(wentThrough === false && !first ? null : wentThrough);
    }
  };

  // True when it went through, false when it surely did not, null when that is not known.
  const transferOnce = async (transfer: Transfer): Promise<boolean | null> => {
    try {
      succeeded(transfer, await app().client.send(transfer.sender, transfer.recipient, transfer.cents, transfer.note));
      return true;
    } catch (error) {
      const unsure = mayHaveGoneThrough(error);
      // A user who left after confirming still learns that it failed.
      if (!unsure) {
        tell(transfer, errorText(error), 'error');
        return false;
      }
      const found = view.signal.aborted ? false : await settleUnsure(transfer);
      if (found) return true;
      if (view.signal.aborted) showToast(NO_ANSWER_LEFT, true);
      else if (found === false) tell(transfer, NO_ANSWER_FOUND, 'error');
      return null;
    }
  };

  button.addEventListener('click', () => void send());
  const box = el('div.box.send',
    el('h3', 'Send QAV'),
    el('label', 'To'), to,
    el('label', 'Amount (QAV)'), amount,
    el('label', 'Note'), note,
    el('div.row', { style: 'margin-top: 12px' }, button),
    status);
  return { box, refresh };
}
