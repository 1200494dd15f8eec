// The route `seed`: one seed in full. A record in hand (from the card that was opened) shows at
// once; the node's copy, asked for with the login so that it speaks for this viewer, is merged
// into that same record, which every card showing the seed shares.
import { NodeError, errorText } from '../../node/errors';
import type { Seed } from '../../node/types';
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { goBack } from '../../shell/navigation';
import { registerRoute, type RouteOf } from '../../shell/routes';
import { noteFollowing, seedChanged, toggleUnderWay } from '../../social';
import { renderSeed, type Rendering } from './page';

export const NOT_ON_NODE = "That post isn't on this node (yet). It may still be syncing.";

/** Members that say something about the viewer, not the seed. */
const PER_VIEWER = ['liked', 'bookmarked', 'following'] as const;

/**
 * Takes the node's copy into the record in hand. A like or bookmark being sent stays as the user
 * set it (the node's copy may predate it); otherwise the node's answer for this viewer wins, since
 * the record in hand may have come from before a login. The stream stays: the node's copy of an
 * exclusive seed has none.
 */
function mergeSeed(held: Seed, fresh: Seed): void {
  const { liked, bookmarked, stream } = held;
  Object.assign(held, fresh);
  if (toggleUnderWay('like', held.id)) held.liked = liked;
  if (toggleUnderWay('mark', held.id)) held.bookmarked = bookmarked;
  if (stream === undefined) delete held.stream;
  else held.stream = stream;
  noteFollowing(held.owner, held.following);
}

/** A logged-out answer's per-viewer members are the node's defaults ("not following"), not facts. */
function withoutViewerDefaults(seed: Seed): Seed {
  for (const member of PER_VIEWER) delete seed[member];
  return seed;
}

/**
 * Asks the node for its copy of the seed, for this viewer, and takes it in: into the record in
 * hand, or shown when there is none (or, failing that, why not).
 */
function refresh(route: RouteOf<'seed'>, body: HTMLElement, signal: AbortSignal, show: (seed: Seed) => void): void {
  const held = route.seed;
  const { client, state } = app();
  const forViewer = state.loggedIn;
  client.seed(route.id, signal).then(
    (fresh) => {
      if (signal.aborted) return;
      if (state.isHiddenForMe(fresh)) return goBack();
      if (!forViewer) withoutViewerDefaults(fresh);
      if (held) {
        mergeSeed(held, fresh);
        seedChanged(held);
      } else show(fresh);
    },
    (error: unknown) => {
      if (signal.aborted || held) return;
      const text = error instanceof NodeError && error.status === 404 ? NOT_ON_NODE : errorText(error);
      fill(body, el('div.empty', text));
    },
  );
}

function renderSeedRoute(route: RouteOf<'seed'>, screen: HTMLDivElement, signal: AbortSignal): () => void {
  const body = el('div.page.seed-page', 'Loading the post…');
  fill(screen,
    el('div.pagehead.row',
      el('button.iconbtn.back', { type: 'button', title: 'Back', style: 'font-size: 20px', onclick: goBack }, '←'),
      el('span.title', 'Post')),
    body);
  let rendering: Rendering | null = null;
  const show = (seed: Seed) => {
    rendering?.dispose();
    rendering = signal.aborted ? null : renderSeed(seed, body, signal, () => show(seed));
    return rendering;
  };
  const shown = route.seed ? show(route.seed) : null;
  // A seed in hand is on screen already: its refresh waits until its video has started.
  if (!shown) refresh(route, body, signal, show);
  else {
    void shown.started.then(() => {
      if (!signal.aborted) refresh(route, body, signal, show);
    });
  }
  return () => rendering?.dispose();
}

registerRoute('seed', renderSeedRoute);
