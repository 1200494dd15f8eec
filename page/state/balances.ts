// News of the user's balances for the views that show them (the side panel's total): a balance the
// page has just read, or coins that moved (a transfer, an imported wallet), after which what is
// shown must be read again.
export type BalanceNews = { wallet: string; cents: number } | 'moved';

const listeners = new Set<(news: BalanceNews) => void>();

export function onBalances(listener: (news: BalanceNews) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function tell(news: BalanceNews): void {
  for (const listener of [...listeners]) listener(news);
}

/** A wallet's balance was read from the node. */
export function balanceRead(wallet: string, cents: number): void {
  tell({ wallet, cents });
}

/** Coins moved in a way no single read shows: every shown balance is read again. */
export function coinsMoved(): void {
  tell('moved');
}
