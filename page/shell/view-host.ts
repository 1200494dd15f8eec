// Shows one route at a time in the centre column: the previous route's signal is aborted and its
// disposer runs first, the new route gets a fresh screen and signal, and scroll offsets are
// remembered per route key.
import { HOME_ROUTE, rendererFor, routeKey, type Disposer, type Route } from './routes';

export interface ViewHostHooks {
  /** Runs after every route change, once the screen was swapped (media, 3D views, the chrome). */
  afterSwap?: () => void;
  afterRender?: () => void;
  /** Runs a function after the next layout; a test may run it at once. */
  nextFrame?: (run: () => void) => void;
  /** The login's signal (AppState.loginSignal): a route's signal is aborted with it too. */
  loginSignal?: () => AbortSignal;
}

export class ViewHost {
  private route: Route = HOME_ROUTE;
  private disposer: Disposer | null = null;
  private shown: AbortController | null = null;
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

  /** Ends the shown route: aborts its signal, then runs its disposer (also when the whole shell goes away). */
  leave(): void {
    this.shown?.abort(new DOMException('The route was left.', 'AbortError'));
    this.shown = null;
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
    this.shown = new AbortController();
    const login = this.hooks.loginSignal?.();
    const signal = login ? AbortSignal.any([this.shown.signal, login]) : this.shown.signal;
    const renderer = rendererFor(route.name);
    if (renderer) {
      const returned = runSafely(() => renderer(route, screen, signal, restoreScroll), 'showing', route);
      if (typeof returned === 'function') {
        // A renderer that sent the user elsewhere while rendering (to log in, say) was left before
        // it returned: its disposer is due now, and the route shown since keeps its own.
        if (generation === this.generation) this.disposer = returned;
        else runSafely(returned, 'leaving', route);
      }
    }
    if (restoreScroll && screen.dataset.place !== 'own') {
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
