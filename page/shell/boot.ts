// Start-up: the frame, the login kept from last time, the first route.
import { app } from '../state/app';
import { afterLogin } from './after-login';
import { mountShell } from './frame';
import { showRoute } from './navigation';
import { HOME_ROUTE, type Route } from './routes';
import { renderSidePanel } from './side-panel';
import { markStart } from '../ui/start-marks';

export function openFirstRoute(route: Route): void {
  showRoute(route);
  void renderSidePanel();
}

/** Runs once when the page script has loaded. */
export async function boot(root: HTMLElement | null = document.getElementById('app')): Promise<void> {
  if (!root) throw new Error('the page has no #app element');
  mountShell(root);
  const restored = await app().state.restore();
  markStart('session');
  openFirstRoute(restored ? HOME_ROUTE : { name: 'login' });
  if (restored) void afterLogin();
}
