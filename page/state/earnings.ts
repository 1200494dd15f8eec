// Coins earned while the user was away: the rise of each wallet's balance since it was last seen.
import type { AppState } from './app-state';

/** Cents gained over this user's wallets since they were last seen; also records the new balances. */
export async function collectEarnings(state: AppState): Promise<number> {
  const gains = await Promise.all(
    state.wallets().map(async (note) => {
      try {
        const wallet = await state.client.wallet(note.id);
        const cents = typeof wallet.balance_cents === 'number' ? wallet.balance_cents : Math.round((wallet.balance ?? 0) * 100);
        return Number.isFinite(cents) ? state.noteBalance(note.id, cents) : 0;
      } catch {
        return 0;
      }
    }),
  );
  return gains.reduce((total, gain) => total + gain, 0);
}
