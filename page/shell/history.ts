// The back stack, tied to the web view's history so that the window's own back and forward (mouse
// buttons, keys) step through routes like the views' back buttons do. Each pushed route adds one
// history entry; the entries carry only their depth, the routes themselves stay here.
import { HOME_ROUTE, type Route } from './routes';

/** At most this many routes are remembered to go back to; the oldest is dropped. */
export const MAX_BACK_STACK = 50;

/**
 * At most this many history entries are pushed. Chromium-based web views keep 50 entries per window
 * and silently drop the oldest; a back step (or goHome's unwinding) into a dropped entry goes
 * nowhere and would leave the back button dead. Routes beyond this depth share the last entry, and
 * once the entries are used up going back continues from the back stack alone.
 */
export const MAX_HISTORY_DEPTH = 48;

/** The part of the web view's history the navigator uses. */
export interface HistoryPort {
  pushState(state: unknown, unused: string): void;
  back(): void;
  go(delta: number): void;
}

export interface NavigateOptions {
  /** Show the route without remembering the current one: going back skips it. */
  replace?: boolean;
}

/** Shows a route in the centre; restoreScroll returns to where the user left it. */
export type ShowRoute = (route: Route, restoreScroll: boolean) => void;

export class Navigator {
  /** Routes to return to, oldest first. */
  readonly backStack: Route[] = [];
  /** Routes gone back from, the next one to go forward to last; a new route forgets them. */
  readonly forwardStack: Route[] = [];
  /** History entries this page pushed and that were not popped yet. */
  private depth = 0;
  /** Set while goHome unwinds the history: the one pop event that results is not a back step. */
  private ignoreNextPop = false;

  constructor(
    private readonly history: HistoryPort,
    private readonly show: ShowRoute,
    private readonly current: () => Route,
  ) {}

  get historyDepth(): number {
    return this.depth;
  }

  navigate(route: Route, options: NavigateOptions = {}): void {
    if (!options.replace) {
      this.forwardStack.length = 0;
      this.backStack.push(this.current());
      if (this.backStack.length > MAX_BACK_STACK) this.backStack.shift();
      if (this.depth < MAX_HISTORY_DEPTH) {
        this.depth += 1;
        this.history.pushState({ qav: this.depth }, '');
      }
    }
    this.show(route, false);
  }

  goBack(): void {
    if (this.depth > 0) {
      // The pop event does the rest, exactly as for the window's own back button.
      this.history.back();
      return;
    }
    this.show(this.backStack.pop() ?? HOME_ROUTE, true);
  }

  /** Goes forward to the route last gone back from, through the history like the window's forward. */
  goForward(): void {
    if (this.forwardStack.length > 0) this.history.go(1);
  }

  goHome(): void {
    this.backStack.length = 0;
    this.forwardStack.length = 0;
    if (this.depth > 0) {
      this.ignoreNextPop = true;
      this.history.go(-this.depth);
      this.depth = 0;
    }
    this.show(HOME_ROUTE, false);
  }

  /**
   * The web view's back or forward traversal; `state` is the entry's. A step to a deeper entry with
   * a route gone back from is forward; every other step counts as back.
   */
  onPop(state: unknown = null): void {
    if (this.ignoreNextPop) {
      this.ignoreNextPop = false;
      return;
    }
    const to = (state as { qav?: unknown } | null)?.qav;
    const forward = this.forwardStack.pop();
    if (forward && typeof to === 'number' && to > this.depth) {
      this.depth = to;
      this.backStack.push(this.current());
      this.show(forward, true);
      return;
    }
    if (forward) this.forwardStack.push(forward);
    this.forwardStack.push(this.current());
    this.depth = Math.max(0, this.depth - 1);
    this.show(this.backStack.pop() ?? HOME_ROUTE, true);
  }

  /** Forgets every route to go back to (after a logout); the history entries stay. */
  clear(): void {
    this.backStack.length = 0;
    this.forwardStack.length = 0;
  }
}
