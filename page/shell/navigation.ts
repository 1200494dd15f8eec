// The one route shown in the centre and how the user moves between routes: the back stack, tied to
// the web view's history. The frame (frame.ts) hands over the view host once it is mounted.
import { app } from '../state/app';
import { Navigator, type NavigateOptions } from './history';
import { HOME_ROUTE, type Route } from './routes';
import type { ViewHost } from './view-host';

let host: ViewHost | null = null;

const routes = new Navigator(
  typeof window === 'undefined' ? { pushState() {}, back() {}, go() {} } : window.history,
  (route, restoreScroll) => showRoute(route, restoreScroll),
  () => currentRoute(),
);

/** Set by the frame when it mounts (and cleared when it goes away). */
export function setViewHost(next: ViewHost | null): void {
  host = next;
}

export function currentRoute(): Route {
  return host?.currentRoute ?? HOME_ROUTE;
}

/** Routes to return to, oldest first (read only: use the navigation functions to change it). */
export const backStack: readonly Route[] = routes.backStack;

/** Renders a route in the centre. Used by the navigation functions; shows nothing before the frame is mounted. */
export function showRoute(route: Route, restoreScroll = false): void {
  host?.showRoute(route, restoreScroll);
}

export function navigate(route: Route, options: NavigateOptions = {}): void {
  routes.navigate(route, options);
}

export function goBack(): void {
  routes.goBack();
}

export function goForward(): void {
  routes.goForward();
}

export function goHome(): void {
  routes.goHome();
}

/** Forgets the routes to go back to, so a logged-out user cannot step back into the old account. */
export function clearBackStack(): void {
  routes.clear();
}

/** Someone's posts: the own-posts feed for the logged-in user, else that user's public feed. */
export function openProfile(username: string): void {
  if (app().state.isMine({ owner: username })) navigate({ name: 'feed', src: 'mine' });
  else navigate({ name: 'feed', src: 'user', user: username });
}

/** The window's back and forward buttons step through the routes; installed once at load. */
export function installPopHandler(target: Window = window): () => void {
  const onPop = (event: PopStateEvent) => routes.onPop(event.state);
  target.addEventListener('popstate', onPop);
  return () => target.removeEventListener('popstate', onPop);
}
