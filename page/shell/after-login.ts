// What is refreshed whenever a session starts: the node's phone rule, the user's blocks, the phone
// verification, and the coins earned since the user's wallets were last seen.
import { app } from '../state/app';
import { collectEarnings } from '../state/earnings';
import { coinBurst } from '../ui/burst';

/** Refreshes the per-user state after a session starts; never fails and never holds up a login. */
export async function afterLogin(): Promise<void> {
  const { client, state } = app();
  client.health().then(
    (health) => {
      state.phoneRequired = health?.phone_required_to_post === true;
    },
    () => {},
  );
  client.blocks().then(
    (names) => {
      for (const name of names) if (typeof name === 'string') state.blocked.add(name.toLowerCase());
    },
    () => {},
  );
  try {
    const status = await client.verifyStatus();
    state.verified = status?.verified === true;
    state.learnWallets(Array.isArray(status?.wallets) ? status.wallets : []);
  } catch {
    // Asked again where it matters (posting, the wallet view).
  }
  try {
    const gain = await collectEarnings(state);
    if (gain > 0) coinBurst(gain / 100, 'You earned QAV while you were away!');
  } catch {
    // Earnings are shown next time.
  }
}
