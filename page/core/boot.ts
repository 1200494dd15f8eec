// Start-up: the frame, the login kept from last time, the first route; and what is refreshed
// whenever a session starts.
import { app } from './app';
import { coinBurst } from './burst';
import { HOME_ROUTE, type Route } from './routes';
import { mountShell, showRoute } from './shell';
import { renderSidePanel } from './side-panel';
import { collectEarnings } from './state';

export function openFirstRoute(route: Route): void {
  showRoute(route);
  void renderSidePanel();
}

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

/** Runs once when the page script has loaded. */
export async function boot(root: HTMLElement | null = document.getElementById('app')): Promise<void> {
  if (!root) throw new Error('the page has no #app element');
  mountShell(root);
  const restored = await app().state.restore();
  openFirstRoute(restored ? HOME_ROUTE : { name: 'login' });
  if (restored) void afterLogin();
}
