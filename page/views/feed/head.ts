// Above a feed: the tabs of the personal feeds, or a title with a back button (and the search
// field on explore).
import { app } from '../../state/app';
import { el } from '../../ui/dom';
import { goBack, navigate } from '../../shell/navigation';
import type { FeedSource, Route } from '../../shell/routes';

export type FeedRoute = Extract<Route, { name: 'feed' }>;

export const FEED_TABS: ReadonlyArray<{ src: 'foryou' | 'following' | 'bookmarks'; label: string }> = [
  { src: 'foryou', label: 'For you' },
  { src: 'following', label: 'Following' },
  { src: 'bookmarks', label: 'Bookmarks' },
];

const isTab = (src: FeedSource) => FEED_TABS.some((tab) => tab.src === src);

function tabs(route: FeedRoute): HTMLElement {
  return el('div.tabs', FEED_TABS.map((tab) =>
    el(tab.src === route.src ? 'button.active' : 'button', {
      type: 'button',
      'aria-current': tab.src === route.src && 'page',
      onclick: () => navigate({ name: 'feed', src: tab.src }, { replace: true }),
    }, el('span', tab.label))));
}

function searchRow(q: string): { row: HTMLElement; field: HTMLInputElement } {
  const field = el('input', { type: 'search', placeholder: 'Search QAV', value: q, spellcheck: 'false' });
  field.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    const text = field.value.trim();
    navigate(text ? { name: 'feed', src: 'explore', q: text } : { name: 'feed', src: 'explore' }, { replace: true });
  });
  return { row: el('div.searchrow', field), field };
}

function heading(route: FeedRoute): [string, string | null] {
  if (route.src === 'user') return [route.user, `@${route.user}`];
  // Logged out, "mine" is nobody's: a bare "@" would stand over the login prompt.
  const user = app().state.user;
  if (route.src === 'mine') return user ? [user, `@${user}`] : ['Your posts', null];
  return ['Explore', null];
}

/** The head of a feed; appended to the screen, it puts the focus in an empty search field. */
export function pageHead(route: FeedRoute, screen: HTMLElement): void {
  if (isTab(route.src)) {
    screen.appendChild(el('div.pagehead', tabs(route)));
    return;
  }
  const [title, line] = heading(route);
  const head = el('div.pagehead',
    el('div.title',
      el('button.iconbtn', { type: 'button', title: 'Back', style: 'font-size: 20px', onclick: goBack }, '←'),
      el('div', el('h2', title), line !== null && el('div.small.muted', line))));
  screen.appendChild(head);
  if (route.src !== 'explore') return;
  const { row, field } = searchRow(route.q ?? '');
  head.appendChild(row);
  if (!route.q) field.focus();
}
