// What is refreshed whenever a session starts: the node's phone rule, the user's photo and blocks, the phone
// verification, and the coins earned since the user's wallets were last seen.
import { app } from '../state/app';
import { collectEarnings } from '../state/earnings';
import { coinBurst } from '../ui/burst';

/** Refreshes the per-user state after a session starts; never fails and never holds up a login. */
export async function afterLogin(): Promise<void> {
  const { client, state } = app();
  // All of this belongs to the login that just began: what answers after it ended is dropped.
  const login = state.loginSignal;
  client.health().then(
    (health) => {
      if (!login.aborted) state.phoneRequired = health?.phone_required_to_post === true;
    },
    () => {},
  );
  client.me(login).then((profile) => state.noteAvatar(profile?.avatar, login), () => {});
  client.blocks(login).then(
    (names) => {
      if (login.aborted) return;
      for (const name of names) if (typeof name === 'string') state.blocked.add(name.toLowerCase());
    },
    () => {},
  );
  try {
    state.noteVerifyStatus(await client.verifyStatus(login), login);
  } catch {
    // Asked again where it matters (posting, the wallet view).
  }
  if (login.aborted) return;
  try {
    const gain = await collectEarnings(state);
    if (gain > 0 && !login.aborted) coinBurst(gain / 100, 'You earned QAV while you were away!');
  } catch {
    // Earnings are shown next time.
  }
}
