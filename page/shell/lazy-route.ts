// Views the first screen does not need are loaded when their route is first shown. Until then a
// stand-in renderer holds the route: it loads the view's module, whose code registers the real
// renderer over the stand-in, and hands the screen to that renderer. From then on the real
// renderer is called directly.
import { el, fill } from '../ui/dom';
import { navigate } from './navigation';
import { registerRoute, rendererFor, type Disposer, type Renderer, type Route, type RouteName } from './routes';

export const VIEW_LOAD_FAILED = "This screen couldn't be loaded.";

function showFailure(route: Route, screen: HTMLDivElement): void {
  fill(screen, el('div.empty',
    VIEW_LOAD_FAILED,
    el('div.small.muted', 'Try again, or restart QAV if it keeps happening.'),
    el('div', el('button.btn.secondary.small', {
      type: 'button', style: 'margin-top: 12px', onclick: () => navigate(route, { replace: true }),
    }, 'Try again'))));
}

/**
 * Registers stand-ins for the routes a module shows; load imports that module. A failed load is
 * not kept: the next showing of the route tries again.
 */
export function registerLazyRoutes(names: readonly RouteName[], load: () => Promise<unknown>): void {
  const standIn: Renderer = (route, screen, signal, returning) => {
    let left = false;
    let dispose: Disposer | void;
    const render = (renderer: Renderer) => {
      try {
        const disposer = renderer(route, screen, signal, returning);
        // A renderer that sent the user elsewhere while rendering was left before it returned.
        if (left) disposer?.();
        else dispose = disposer;
      } catch (error) {
        console.error(`the view failed while showing route ${route.name}`, error);
      }
    };
    load().then(
      () => {
        if (left || signal.aborted) return;
        const renderer = rendererFor(route.name);
        if (renderer && renderer !== standIn) render(renderer);
        else showFailure(route, screen);
      },
      (error: unknown) => {
        console.error(`the view of route ${route.name} could not be loaded`, error);
        if (!left && !signal.aborted) showFailure(route, screen);
      },
    );
    return () => {
      left = true;
      dispose?.();
      dispose = undefined;
    };
  };
  for (const name of names) registerRoute(name, standIn);
}
