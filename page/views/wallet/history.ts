// The selected wallet's transactions, newest first as the node gives them.
import { errorText } from '../../node/errors';
import type { Transaction } from '../../node/types';
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { formatCoins, shortId } from '../../ui/format';
import type { WalletView } from './view';

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** A transaction's amount in cents: `amount_cents` when non-zero, else `amount` in coins. */
export function txCents(tx: Transaction): number {
  if (typeof tx.amount_cents === 'number' && tx.amount_cents !== 0) return tx.amount_cents;
  return typeof tx.amount === 'number' ? Math.round(tx.amount * 100) : 0;
}

export function historyRow(tx: Transaction, wallet: string): HTMLElement {
  const cents = txCents(tx);
  const incoming = text(tx.recipient) === wallet;
  const other = text(incoming ? tx.sender : tx.recipient);
  const type = text(tx.tx_type);
  const when = text(tx.timestamp).slice(0, 19).replace('T', ' ');
  return el('div.history-row',
    el('div.grow',
      el('div', text(tx.reason) || type || 'Transfer'),
      el('div.small.muted', `${incoming ? 'from' : 'to'} ${shortId(other)} · ${type || 'TRANSFER'} · ${when}`)),
    incoming ? el('div.amt.in', `+${formatCoins(cents)}`) : el('div.amt', `\u2212${formatCoins(cents)}`));
}

export function historyBox(view: WalletView): HTMLElement {
  const list = el('div', el('div.muted', 'Loading…'));
  const wallet = view.selected;
  app().client.history(wallet, view.signal).then(
    (items) => {
      if (view.signal.aborted || view.selected !== wallet) return;
      fill(list, items.length > 0 ? items.map((tx) => historyRow(tx, wallet)) : el('div.muted', 'No transactions yet.'));
    },
    (error: unknown) => {
      if (!view.signal.aborted && view.selected === wallet) fill(list, el('div.small.danger', errorText(error)));
    },
  );
  return el('div.box.history', el('h3', 'History'), list);
}
