// Transfers whose answer has not come. The node may have made them, so each is kept from the
// moment it is sent: while its request is out, a Send of the same transfer waits for the answer;
// once the answer is lost, it is kept until a history shows whether it went through, and a Send of
// the same transfer looks there first. They are kept for the login that sent them, not for one
// opening of the wallet view: leaving the view and coming back must not let the user pay twice.
// The next login starts with none.
import type { Transaction } from '../../node/types';
import { app } from '../../state/app';
import { toMillis } from '../../ui/format';
import { txCents } from './history';

/** How far the node's clock may be behind this computer's when a sent transfer is looked for. */
const CLOCK_SKEW_MS = 10 * 60_000;

export interface Transfer {
  /** The login it is sent for (its loginSignal). */
  login: AbortSignal;
  sender: string;
  recipient: string;
  cents: number;
  note: string;
  /** When it was first sent, by this computer's clock. */
  startedAt: number;
  /**
   * The like transactions the history held before the first attempt (an equal tip sent a minute
   * earlier must not be taken for this one); null when the history could not be read then.
   */
  before: ReadonlySet<string> | null;
}

/** A transfer kept for its login. */
export interface KeptTransfer {
  transfer: Transfer;
  /** While its request is out: settles with whether it went through once that is known. */
  answer: Promise<boolean> | null;
}

const kept = new WeakMap<AbortSignal, KeptTransfer[]>();

const sameTransfer = (a: Transfer, b: Transfer) =>
  a.sender === b.sender && a.recipient === b.recipient && a.cents === b.cents && a.note === b.note;

/** The kept transfer equal to this one (on its way, or without an answer), if any. */
export function keptLike(transfer: Transfer): KeptTransfer | undefined {
  return kept.get(transfer.login)?.find((one) => sameTransfer(one.transfer, transfer));
}

/** Forgets the transfer once it is known to have gone through: other transfers say nothing of it. */
export function settleUnanswered(transfer: Transfer): void {
  const left = (kept.get(transfer.login) ?? []).filter((one) => !sameTransfer(one.transfer, transfer));
  if (left.length > 0) kept.set(transfer.login, left);
  else kept.delete(transfer.login);
}

/**
 * Keeps the transfer as on its way (an equal one kept already stands for it). The function returned
 * tells how it ended: true when it went through, false when it surely did not (both forget it),
 * null when no answer came (it stays kept, to be looked for in the history).
 */
export function startSending(transfer: Transfer): (wentThrough: boolean | null) => void {
  let entry = keptLike(transfer);
  if (!entry) {
    entry = { transfer, answer: null };
    kept.set(transfer.login, [...(kept.get(transfer.login) ?? []), entry]);
  }
  let settle!: (wentThrough: boolean) => void;
  const sending = entry;
  sending.answer = new Promise((resolve) => (settle = resolve));
  return (wentThrough) => {
    sending.answer = null;
    if (wentThrough !== null) settleUnanswered(sending.transfer);
    settle(wentThrough === true);
  };
}

const txKey = (tx: Transaction) => String(tx.tx_hash || tx.id || JSON.stringify(tx));

const isLike = (tx: Transaction, transfer: Transfer) =>
  tx.sender === transfer.sender && tx.recipient === transfer.recipient && txCents(tx) === transfer.cents
  && (typeof tx.reason === 'string' ? tx.reason : '') === transfer.note;

/**
 * The transaction in a history that is this transfer: one like it that was not there before the
 * first attempt or, when that is not known, made no earlier than the first attempt.
 */
export function findTransfer(history: readonly Transaction[], transfer: Transfer): Transaction | undefined {
  return history.find((tx) => {
    if (!isLike(tx, transfer)) return false;
    if (transfer.before !== null) return !transfer.before.has(txKey(tx));
    const at = typeof tx.timestamp === 'string' || typeof tx.timestamp === 'number' ? toMillis(tx.timestamp) : NaN;
    return at >= transfer.startedAt - CLOCK_SKEW_MS;
  });
}

/** The like transactions already in the history, or null when it cannot be read. */
export async function likeBefore(transfer: Transfer, signal: AbortSignal): Promise<ReadonlySet<string> | null> {
  try {
    const history = await app().client.history(transfer.sender, signal);
    return new Set(history.filter((tx) => isLike(tx, transfer)).map(txKey));
  } catch {
    return null;
  }
}
