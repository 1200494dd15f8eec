// The chrome around the centre: the left rail (wide windows), the top bar and the bottom bar
// (narrow windows). All three are rebuilt from the current route and the login state.
import { openAccountMenu } from './account-menu';
import { app } from '../state/app';
import { avatarBadge } from '../ui/avatar';
import { el, fill } from '../ui/dom';
import { nodeHost } from '../ui/format';
import { gatePosting } from './posting-gate';
import { HOME_ROUTE, type Route } from './routes';
import { goHome, navigate } from './navigation';

export interface NavItem {
  id: string;
  glyph: string;
  /** The glyph while the item is active, when it differs. */
  activeGlyph?: string;
  label: string;
  loginOnly: boolean;
  route: Route;
  isActive(route: Route): boolean;
}

const isFeed = (src: string) => (route: Route) => route.name === 'feed' && route.src === src;

export const NAV_ITEMS: readonly NavItem[] = [
  { id: 'home', glyph: '✦', label: 'Home', loginOnly: false, route: HOME_ROUTE, isActive: isFeed('foryou') },
  { id: 'explore', glyph: '#', label: 'Explore', loginOnly: false, route: { name: 'feed', src: 'explore' }, isActive: isFeed('explore') },
  {
    id: 'bookmarks', glyph: '☆', activeGlyph: '★', label: 'Bookmarks', loginOnly: true,
    route: { name: 'feed', src: 'bookmarks' }, isActive: isFeed('bookmarks'),
  },
  { id: 'wallet', glyph: '¤', label: 'Wallet', loginOnly: true, route: { name: 'wallet' }, isActive: (r) => r.name === 'wallet' },
  {
    id: 'ads', glyph: '◆', label: 'Your ads', loginOnly: true, route: { name: 'ads' },
    isActive: (r) => r.name === 'ads' || r.name === 'promote',
  },
  { id: 'profile', glyph: '@', label: 'Profile', loginOnly: true, route: { name: 'feed', src: 'mine' }, isActive: isFeed('mine') },
];

const POST_ROUTE: Route = { name: 'post' };

function openPost(): void {
  void gatePosting(() => navigate(POST_ROUTE));
}

function openLogin(): void {
  navigate({ name: 'login' });
}

function logoButton(): HTMLButtonElement {
  return el('button.logo', { type: 'button', title: 'Home', onclick: goHome }, 'QAV');
}

function leftRail(route: Route, user: string | null): Node[] {
  const items = NAV_ITEMS.filter((item) => user !== null || !item.loginOnly).map((item) => {
    const active = item.isActive(route);
    const onclick = item.id === 'home' ? goHome : () => navigate(item.route);
    return el(active ? 'button.active' : 'button', { type: 'button', dataset: { nav: item.id }, 'aria-current': active && 'page', onclick },
      el('span.glyph', active && item.activeGlyph ? item.activeGlyph : item.glyph), item.label);
  });
  const post = user !== null
    ? el('button.btn.postbtn', { type: 'button', onclick: openPost }, 'Post')
    : el('button.btn.postbtn', { type: 'button', onclick: openLogin }, 'Log in');
  const account = user !== null && el('button.account', { type: 'button', title: 'Account', onclick: openAccountMenu },
    avatarBadge(user, app().state.avatar),
    el('span.grow', el('div.clip', el('b', user)), el('div.small.muted.clip', `@${user}`)),
    el('span.muted', '•••'));
  return [logoButton(), el('nav', { 'aria-label': 'Main' }, items), post, account].filter((node): node is HTMLElement => node !== false);
}

// Narrow windows have no rails: search is one click away here (Explore focuses its field).
function searchButton(): HTMLButtonElement {
  return el('button.btn.secondary.small.search-button', {
    type: 'button', title: 'Search QAV', onclick: () => navigate({ name: 'feed', src: 'explore' }),
  }, 'Search');
}

function topBar(user: string | null, node: string): Node[] {
  return [
    logoButton(),
    el('div.grow', el('b', 'Velmora Coin'), el('div.small.muted.clip', user !== null ? `@${user}` : nodeHost(node))),
    searchButton(),
    user !== null
      ? el('button.btn.secondary.small', { type: 'button', title: 'Account', onclick: openAccountMenu }, '•••')
      : el('button.btn.small', { type: 'button', onclick: openLogin }, 'Log in'),
  ];
}

function bottomBar(route: Route, user: string | null): Node[] {
  return [
    el(route.name === 'feed' ? 'button.active' : 'button', { type: 'button', 'aria-current': route.name === 'feed' && 'page', onclick: goHome }, 'Feed'),
    el('button.postbtn', { type: 'button', onclick: openPost }, '+ Post'),
    el(route.name === 'wallet' ? 'button.active' : 'button', {
      type: 'button', 'aria-current': route.name === 'wallet' && 'page', onclick: () => (user !== null ? navigate({ name: 'wallet' }) : openLogin()),
    }, 'Wallet'),
  ];
}

/** The parts of the frame the chrome fills. */
export interface ChromeSlots {
  topbar: HTMLElement;
  leftRail: HTMLElement;
  bottombar: HTMLElement;
}

/** Rebuilds the rails and bars for the route shown and who is logged in. */
export function renderChrome(slots: ChromeSlots, route: Route): void {
  const state = app().state;
  const user = state.loggedIn ? state.user : null;
  fill(slots.leftRail, leftRail(route, user));
  fill(slots.topbar, topBar(user, state.node));
  fill(slots.bottombar, bottomBar(route, user));
  slots.bottombar.classList.toggle('hidden', route.name === 'login');
}
