// The routes a view can be shown for, and the registry of the renderers that show them. Each view's
// code registers its renderer when it loads; the shell looks them up by route name.

/** Which feed a `feed` route shows. */
export type FeedSource = 'foryou' | 'explore' | 'following' | 'bookmarks' | 'mine' | 'user';

/** A route: its name plus the fields that route uses (see the view that renders it). */
export interface Route {
  name: string;
  [field: string]: unknown;
}

export const HOME_ROUTE: Readonly<Route> = Object.freeze({ name: 'feed', src: 'foryou' });

/** What a renderer may hand back: called exactly once when its route is left. */
export type Disposer = () => void;
export type Renderer = (route: Route, screen: HTMLDivElement) => Disposer | void;

const renderers = new Map<string, Renderer>();

/** Adds the renderer for a route name, or replaces the one registered before. */
export function registerRoute(name: string, renderer: Renderer): void {
  renderers.set(name, renderer);
}

export function rendererFor(name: string): Renderer | undefined {
  return renderers.get(name);
}

/**
 * The key scroll offsets are kept under: the route without the record it carries along (`seed`)
 * and without where to go after a login (`back`), so a seed route keys on its id and an explore
 * route on its search text.
 */
export function routeKey(route: Route): string {
  const { seed: _seed, back: _back, ...rest } = route;
  return JSON.stringify(rest);
}

