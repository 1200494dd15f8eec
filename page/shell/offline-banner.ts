// One banner while the node cannot be reached, instead of every panel saying so in its own words.
// Meanwhile the node is asked again, less and less often; when it answers, the banner goes and the
// view shown is drawn again from the node. What was on the screen stays until then.
import { onReachability } from '../node/reachability';
import { app } from '../state/app';
import { el } from '../ui/dom';
import { currentRoute, showRoute } from './navigation';
import { renderSidePanel } from './side-panel';

export const OFFLINE_TEXT = "Can't reach the node. Retrying…";
/** Seconds between tries: doubling from 2 up to 30. */
export const RETRY_DELAYS_S = [2, 4, 8, 16, 30] as const;

// Views that only show what the node has; the others hold what the user is typing or sending (a
// reply, a transfer, a post), and redrawing them would lose it.
const REDRAWN = new Set(['feed', 'ads']);

function probe(): void {
  const { client } = app();
  // A cached answer from before says nothing about now.
  client.healthCache.delete(client.baseUrl);
  client.health().catch(() => {});
}

/** Installed once at load; returns what removes the banner and stops the tries. */
export function installOfflineBanner(parent: HTMLElement = document.body): () => void {
  const banner = el('div.offline-banner', { role: 'status', hidden: true }, OFFLINE_TEXT);
  parent.appendChild(banner);
  let timer: ReturnType<typeof setTimeout> | undefined;
  let tries = 0;
  const retry = () => {
    const delay = RETRY_DELAYS_S[Math.min(tries, RETRY_DELAYS_S.length - 1)]!;
    tries += 1;
    timer = setTimeout(() => {
      probe();
      retry();
    }, delay * 1000);
  };
  const stop = onReachability((reachable) => {
    banner.hidden = reachable;
    clearTimeout(timer);
    tries = 0;
    if (!reachable) return retry();
    const route = currentRoute();
    if (REDRAWN.has(route.name)) showRoute(route, true);
    void renderSidePanel();
  });
  return () => {
    stop();
    clearTimeout(timer);
    banner.remove();
  };
}
