// The view shell: the page frame (top bar, left rail, centre, right rail, bottom bar), the one
// route shown in the centre, and navigation between routes through the back stack.
import { app } from './app';
import { renderChrome } from './chrome';
import { el } from './dom';
import { Navigator, type NavigateOptions } from './history';
import { pauseOthers } from './players';
import { HOME_ROUTE, type Route } from './routes';
import { renderSidePanel } from './side-panel';
import { EXPIRED_EVENT } from './state';
import { showToast } from './toast';
import { sweepLazyModels } from './viewer-loader';
import { ViewHost } from './view-host';

export interface Layout {
  topbar: HTMLElement;
  leftRail: HTMLElement;
  centre: HTMLElement;
  rightRail: HTMLElement;
  bottombar: HTMLElement;
}

export const EXPIRED_MESSAGE = 'Your session has expired. Please log in again.';

let frame: Layout | null = null;
let host: ViewHost | null = null;

const routes = new Navigator(
  typeof window === 'undefined' ? { pushState() {}, back() {}, go() {} } : window.history,
  (route, restoreScroll) => showRoute(route, restoreScroll),
  () => currentRoute(),
);

/** The frame's five elements, once mounted. */
export function layout(): Layout | null {
  return frame;
}

export function currentRoute(): Route {
  return host?.currentRoute ?? HOME_ROUTE;
}

/** Routes to return to, oldest first (read only: use the navigation functions to change it). */
export const backStack: readonly Route[] = routes.backStack;

/** Renders a route in the centre. Used by the navigation functions; shows nothing before mountShell. */
export function showRoute(route: Route, restoreScroll = false): void {
  host?.showRoute(route, restoreScroll);
}

export function navigate(route: Route, options: NavigateOptions = {}): void {
  routes.navigate(route, options);
}

export function goBack(): void {
  routes.goBack();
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
  const onPop = () => routes.onPop();
  target.addEventListener('popstate', onPop);
  return () => target.removeEventListener('popstate', onPop);
}

function onExpired(): void {
  showToast(EXPIRED_MESSAGE, true);
  const route = currentRoute();
  // On a seed page the user keeps reading what is public; the login view already is the answer.
  if (route.name === 'login' || route.name === 'seed') return;
  showRoute({ name: 'login', back: route });
}

/** Builds the frame in root and follows the login state; returns what undoes it. */
export function mountShell(root: HTMLElement): () => void {
  frame = {
    topbar: el('header.topbar.phone'),
    leftRail: el('aside.left-rail'),
    centre: el('main.centre'),
    rightRail: el('aside.right-rail'),
    bottombar: el('nav.bottombar'),
  };
  root.replaceChildren(frame.topbar, el('div.shell', frame.leftRail, frame.centre, frame.rightRail), frame.bottombar);
  host = new ViewHost(frame.centre, {
    afterSwap: () => {
      // The screen just removed may hold players and 3D views: release them.
      pauseOthers();
      sweepLazyModels();
    },
    afterRender: renderChrome,
  });
  const unsubscribe = app().state.onChange(() => {
    renderChrome();
    void renderSidePanel();
  });
  window.addEventListener(EXPIRED_EVENT, onExpired);
  return () => {
    unsubscribe();
    window.removeEventListener(EXPIRED_EVENT, onExpired);
    host?.leave();
    host = null;
    frame = null;
    root.replaceChildren();
  };
}
