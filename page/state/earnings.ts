// Coins earned while the user was away: the rise of each wallet's balance since it was last seen.
import type { WalletInfo } from '../node/types';
import type { AppState } from './app-state';

/** A wallet's balance in cents (`balance_cents` before `balance` in coins), or null when it gives none. */
export function walletCents(wallet: WalletInfo | null): number | null {
  if (typeof wallet?.balance_cents === 'number' && Number.isFinite(wallet.balance_cents)) return wallet.balance_cents;
  if (typeof wallet?.balance === 'number' && Number.isFinite(wallet.balance)) return Math.round(wallet.balance * 100);
  return null;
}

/**
 * Cents gained over this user's wallets since they were last seen; also records the new balances.
 * A wallet whose answer has no balance is left as last seen (recording 0 would make its next real
 * balance look earned), and answers that come after the login ended are not recorded.
 */
export async function collectEarnings(state: AppState): Promise<number> {
  const login = state.loginSignal;
  const gains = await Promise.all(
    state.wallets().map(async (note) => {
      try {
        const cents = walletCents(await state.client.wallet(note.id, login));
        return cents === null || login.aborted ? 0 : state.noteBalance(note.id, cents);
      } catch {
        return 0;
      }
    }),
  );
  return gains.reduce((total, gain) => total + gain, 0);
}
