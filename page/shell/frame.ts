// The page frame (top bar, left rail, centre, right rail, bottom bar) and what keeps it current:
// the chrome after every route change and login change, and the login view when a login expires.
import { app } from '../state/app';
import { EXPIRED_EVENT } from '../state/app-state';
import { el } from '../ui/dom';
import { pauseOthers } from '../ui/players';
import { showToast } from '../ui/toast';
import { sweepLazyModels } from '../viewer/loader';
import { renderChrome, type ChromeSlots } from './chrome';
import { currentRoute, setViewHost, showRoute } from './navigation';
import { renderSidePanel, setSidePanelRail } from './side-panel';
import { ViewHost } from './view-host';

export interface Layout extends ChromeSlots {
  centre: HTMLElement;
  rightRail: HTMLElement;
}

export const EXPIRED_MESSAGE = 'Your session has expired. Please log in again.';

function onExpired(): void {
  showToast(EXPIRED_MESSAGE, true);
  const route = currentRoute();
  if (route.name === 'login') return;
  // On a seed page the user keeps reading what is public: shown again for nobody logged in, with a
  // signal of the new login state (the old one ended with the login) and the scroll kept.
  if (route.name === 'seed') return showRoute(route, true);
  showRoute({ name: 'login', back: route });
}

/** Builds the frame in root and follows the login state; returns what undoes it. */
export function mountShell(root: HTMLElement): () => void {
  const frame: Layout = {
    topbar: el('header.topbar.phone'),
    leftRail: el('aside.left-rail', { 'aria-label': 'Menu' }),
    centre: el('main.centre'),
    rightRail: el('aside.right-rail', { 'aria-label': 'Search and trends' }),
    bottombar: el('nav.bottombar', { 'aria-label': 'Bottom bar' }),
  };
  root.replaceChildren(frame.topbar, el('div.shell', frame.leftRail, frame.centre, frame.rightRail), frame.bottombar);
  const host = new ViewHost(frame.centre, {
    afterSwap: () => {
      // The screen just removed may hold players and 3D views: release them.
      pauseOthers();
      sweepLazyModels();
    },
    afterRender: () => renderChrome(frame, currentRoute()),
    loginSignal: () => app().state.loginSignal,
  });
  setViewHost(host);
  setSidePanelRail(frame.rightRail);
  const unsubscribe = app().state.onChange(() => {
    renderChrome(frame, currentRoute());
    void renderSidePanel();
  });
  window.addEventListener(EXPIRED_EVENT, onExpired);
  return () => {
    unsubscribe();
    window.removeEventListener(EXPIRED_EVENT, onExpired);
    host.leave();
    setViewHost(null);
    setSidePanelRail(null);
    root.replaceChildren();
  };
}
