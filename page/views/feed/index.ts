// The route `feed`: the home feed, following, bookmarks, explore and search, one's own posts and
// any user's profile, each as a list of seed cards under its head.
import { errorText } from '../../node/errors';
import type { Seed } from '../../node/types';
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { navigate } from '../../shell/navigation';
import { registerRoute, routeKey, type Disposer } from '../../shell/routes';
import { seedCard, type Card } from './card';
import { pageHead, type FeedRoute } from './head';
import { feedEntries, placeSponsored, spreadOwners, uniqueSeeds, type FeedEntry } from './order';
import { firstInView, holdPlace, keepPlace, settleHeights, takePlace } from './place';
import { profileHead } from './profile-head';
import { quickComposer } from './quick-composer';
import './side-panel';
import { LOGIN_PROMPTS, loadSeeds } from './sources';
import { feedFooter } from './texts';
import { updateTrending } from './trending';
import { markFirstCardsPainted, markStart } from '../../ui/start-marks';

/** The node's seeds in the order the feed shows them, as cards' entries. */
function arrange(route: FeedRoute, seeds: Seed[]) {
  const state = app().state;
  const visible = seeds.filter((seed) => !state.isHiddenForMe(seed));
  if (route.src !== 'foryou') return feedEntries(visible);
  const ordinary = uniqueSeeds(visible.filter((seed) => !seed.ad));
  return feedEntries(placeSponsored(spreadOwners(ordinary), visible.filter((seed) => seed.ad)));
}

function loginPrompt(route: FeedRoute, prompt: string, footer: HTMLElement): void {
  fill(footer, prompt, el('div',
    el('button.btn.small', { type: 'button', style: 'margin-top: 12px', onclick: () => navigate({ name: 'login', back: route }) }, 'Log in')));
}

function failure(route: FeedRoute, error: unknown, footer: HTMLElement): void {
  footer.className = 'empty';
  fill(footer,
    "Couldn't load the feed.",
    el('div.small.danger', errorText(error)),
    el('div', el('button.btn.secondary.small', {
      type: 'button', style: 'margin-top: 12px', onclick: () => navigate(route, { replace: true }),
    }, 'Try again')));
}

function renderFeed(route: FeedRoute, screen: HTMLDivElement, signal: AbortSignal, returning: boolean): Disposer | void {
  const state = app().state;
  const key = routeKey(route);
  const place = takePlace(key, returning);
  const list = el('div.cards');
  const footer = el('div.empty', 'Loading the feed…');
  const disposers: Disposer[] = [];
  pageHead(route, screen);
  const profileName = route.src === 'user' ? route.user : route.src === 'mine' && state.loggedIn ? state.user : '';
  if (profileName) screen.appendChild(profileHead(profileName, route.src === 'mine', signal, disposers));
  if (route.src === 'foryou' && state.loggedIn) screen.appendChild(quickComposer(signal));
  screen.append(list, footer);

  const prompt = LOGIN_PROMPTS[route.src];
  if (prompt && !state.loggedIn) {
    loginPrompt(route, prompt, footer);
    return;
  }

  // The cards and the entries they show, index for index.
  let cards: Card[] = [];
  let entries: FeedEntry[] = [];
  const showFooter = () => {
    footer.className = cards.length > 0 ? 'end' : 'empty';
    footer.textContent = feedFooter(route, cards.length);
  };
  // A report or a block from a card's menu: every card of that seed or owner goes at once.
  const prune = () => {
    for (let at = cards.length - 1; at >= 0; at -= 1) {
      const card = cards[at]!;
      if (!state.isHiddenForMe({ id: card.el.dataset.id, owner: card.el.dataset.owner })) continue;
      card.dispose();
      card.el.remove();
      cards.splice(at, 1);
      entries.splice(at, 1);
    }
    showFooter();
  };
  const show = (shown: FeedEntry[], heights?: number[]) => {
    entries = shown;
    cards = shown.map((entry) => seedCard(entry.seed, prune, entry.ad));
    list.append(...cards.map((card) => card.el));
    disposers.push(settleHeights(cards.map((card) => card.el), heights));
    showFooter();
  };
  const column = screen.parentElement;
  if (place && column) {
    // Back from a post: the same list (less what was reported or blocked meanwhile), and the same
    // card first in view where it was, or the one after it when that one went.
    const kept = place.entries.map((entry, at) => ({ entry, at, height: place.heights[at] ?? 0 }))
      .filter(({ entry }) => !state.isHiddenForMe(entry.seed));
    show(kept.map(({ entry }) => entry), kept.map(({ height }) => height));
    screen.dataset.place = 'own';
    const first = kept.findIndex(({ at }) => at >= place.first);
    holdPlace(column, cards[first]?.el, place.offset, signal);
  } else {
    loadSeeds(route, signal).then(
      (seeds) => {
        if (signal.aborted) return;
        markStart('feed answer');
        if (route.src === 'foryou') updateTrending(uniqueSeeds(feedEntries(seeds).map((entry) => entry.seed)));
        show(arrange(route, seeds));
        markStart('feed cards');
        markFirstCardsPainted();
      },
      (error: unknown) => {
        if (!signal.aborted) failure(route, error, footer);
      },
    );
  }
  return () => {
    // Still on screen while leaving: where the user is, to come back to.
    if (column && cards.length > 0) {
      const shownCards = cards.map((card) => card.el);
      const heights = shownCards.map((card) => card.getBoundingClientRect().height);
      keepPlace(key, { entries, heights, ...firstInView(column, shownCards) });
    }
    for (const card of cards) card.dispose();
    cards = [];
    for (const dispose of disposers.splice(0)) dispose();
  };
}

registerRoute('feed', renderFeed);
