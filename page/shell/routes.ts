// The routes a view can be shown for, and the registry of the renderers that show them. Each view's
// code registers its renderer when it loads; the shell looks them up by route name.
import type { Seed } from '../node/types';

/** Which feed a `feed` route shows. */
export type FeedSource = 'foryou' | 'explore' | 'following' | 'bookmarks' | 'mine' | 'user';

/**
 * Every place in the app, with the fields its view needs. A misspelt name or a missing field does
 * not compile; `routeKey` identifies a route without `seed` and `back`.
 */
export type Route =
  | { name: 'feed'; src: Exclude<FeedSource, 'explore' | 'user'> }
  | { name: 'feed'; src: 'explore'; q?: string }
  | { name: 'feed'; src: 'user'; user: string }
  /** A seed page; `seed` is the record already in hand, shown until the node's copy arrives. */
  | { name: 'seed'; id: string; seed?: Seed }
  /** `back` is where a successful login returns to. */
  | { name: 'login'; back?: Route }
  /** The composer: `text` prefills it, `pick` opens that picker at once. */
  | { name: 'post'; text?: string; pick?: 'media' | 'file' }
  | { name: 'batch' }
  | { name: 'editprofile' }
  | { name: 'wallet' }
  | { name: 'promote'; seedId: string; seed?: Seed }
  | { name: 'ads' };

export type RouteName = Route['name'];
export type RouteOf<N extends RouteName> = Extract<Route, { name: N }>;

export const HOME_ROUTE: Route = Object.freeze({ name: 'feed', src: 'foryou' });

/** What a renderer may hand back: called exactly once when its route is left. */
export type Disposer = () => void;

/**
 * Shows a route in a fresh, empty screen. The signal is aborted when the route is left or the login
 * changes: pass it to requests and timers, and check it after every await. `returning` is set when
 * the user came back to the route (a back step): the shell then restores its scroll offset, unless
 * the view marks its screen with `data-place="own"` and puts the user back in place itself.
 */
export type Renderer<N extends RouteName = RouteName> = (
  route: RouteOf<N>,
  screen: HTMLDivElement,
  signal: AbortSignal,
  returning: boolean,
) => Disposer | void;

const renderers = new Map<RouteName, Renderer>();

/** Adds the renderer for a route name, or replaces the one registered before. */
export function registerRoute<N extends RouteName>(name: N, renderer: Renderer<N>): void {
  // The map is keyed by name, so a renderer only ever receives routes of its own name.
  renderers.set(name, renderer as unknown as Renderer);
}

export function rendererFor(name: RouteName): Renderer | undefined {
  return renderers.get(name);
}

/**
 * The key scroll offsets are kept under: the route without the record it carries along (`seed`)
 * and without where to go after a login (`back`), so a seed route keys on its id and an explore
 * route on its search text.
 */
export function routeKey(route: Route): string {
  const { seed: _seed, back: _back, ...rest } = route as Route & { seed?: unknown; back?: unknown };
  return JSON.stringify(rest);
}
