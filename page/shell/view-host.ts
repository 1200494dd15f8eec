// Shows one route at a time in the centre column: the previous route's disposer runs first, the
// new route gets a fresh screen, and scroll offsets are remembered per route key.
import { HOME_ROUTE, rendererFor, routeKey, type Disposer, type Route } from './routes';

export interface ViewHostHooks {
  /** Runs after every route change, once the screen was swapped (media, 3D views, the chrome). */
  afterSwap?: () => void;
  afterRender?: () => void;
  /** Runs a function after the next layout; a test may run it at once. */
  nextFrame?: (run: () => void) => void;
}

export class ViewHost {
  private route: Route = HOME_ROUTE;
  private disposer: Disposer | null = null;
  private readonly scrollOffsets = new Map<string, number>();
  // Counts route changes, so a scroll restore scheduled for a route that was already left is dropped.
  private generation = 0;

  constructor(
    private readonly centre: HTMLElement,
    private readonly hooks: ViewHostHooks = {},
  ) {}

  get currentRoute(): Route {
    return this.route;
  }

  /** Runs the shown route's disposer (when the whole shell goes away). */
  leave(): void {
    const dispose = this.disposer;
    this.disposer = null;
    if (dispose) runSafely(dispose, 'leaving', this.route);
  }

  showRoute(route: Route, restoreScroll = false): void {
    this.scrollOffsets.set(routeKey(this.route), this.centre.scrollTop);
    this.leave();
    this.route = route;
    const generation = ++this.generation;
    const screen = document.createElement('div');
    screen.className = 'screen';
    screen.dataset.route = route.name;
    this.centre.replaceChildren(screen);
    this.centre.scrollTop = 0;
    this.hooks.afterSwap?.();
    const renderer = rendererFor(route.name);
    if (renderer) {
      const returned = runSafely(() => renderer(route, screen), 'showing', route);
      if (typeof returned === 'function') this.disposer = returned;
    }
    if (restoreScroll) {
      const offset = this.scrollOffsets.get(routeKey(route)) ?? 0;
      const nextFrame = this.hooks.nextFrame ?? requestAnimationFrame;
      nextFrame(() => {
        if (generation === this.generation) this.centre.scrollTop = offset;
      });
    }
    this.hooks.afterRender?.();
  }
}

// A view that throws must not leave the shell half switched: the chrome still follows the route.
function runSafely<T>(run: () => T, doing: string, route: Route): T | undefined {
  try {
    return run();
  } catch (error) {
    console.error(`the view failed while ${doing} route ${route.name}`, error);
    return undefined;
  }
}
