// @vitest-environment happy-dom
// Views loaded when their route is first shown: the real renderer gets the screen once loaded, a
// route left meanwhile is not drawn, and a module that fails to load says so and can be retried.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { VIEW_LOAD_FAILED, registerLazyRoutes } from '../../../page/shell/lazy-route';
import { setViewHost } from '../../../page/shell/navigation';
import { registerRoute } from '../../../page/shell/routes';
import { ViewHost } from '../../../page/shell/view-host';

afterEach(() => {
  setViewHost(null);
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

function setup() {
  const centre = document.createElement('main');
  document.body.appendChild(centre);
  const host = new ViewHost(centre);
  setViewHost(host);
  return { centre, host };
}

/** A module load the test settles by hand; the module registers its view when it resolves. */
function deferredModule(register: () => void) {
  const loads: { resolve: () => void; reject: (error: Error) => void }[] = [];
  const load = vi.fn(() => new Promise<void>((resolve, reject) => {
    loads.push({ resolve: () => { register(); resolve(); }, reject });
  }));
  return { load, loads };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('registerLazyRoutes', () => {
  it('loads the module once shown, hands the screen to its renderer, and calls that renderer directly afterwards', async () => {
    const events: string[] = [];
    const { load, loads } = deferredModule(() => registerRoute('wallet', (_route, screen) => {
      events.push('render');
      screen.textContent = 'wallet';
      return () => events.push('dispose');
    }));
    registerLazyRoutes(['wallet'], load);
    const { centre, host } = setup();
    host.showRoute({ name: 'wallet' });
    expect(centre.textContent).toBe('');
    loads[0]!.resolve();
    await settle();
    expect(centre.textContent).toBe('wallet');
    host.showRoute({ name: 'ads' });
    host.showRoute({ name: 'wallet' });
    expect(events).toEqual(['render', 'dispose', 'render']);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('draws nothing for a route left before its module arrived', async () => {
    const render = vi.fn();
    const { load, loads } = deferredModule(() => registerRoute('editprofile', render));
    registerLazyRoutes(['editprofile'], load);
    const { host } = setup();
    host.showRoute({ name: 'editprofile' });
    host.showRoute({ name: 'ads' });
    loads[0]!.resolve();
    await settle();
    expect(render).not.toHaveBeenCalled();
  });

  it('runs the disposer of a loaded view that sent the user elsewhere while rendering', async () => {
    const events: string[] = [];
    const { host } = setup();
    const { load, loads } = deferredModule(() => registerRoute('promote', () => {
      host.showRoute({ name: 'login' });
      return () => events.push('dispose promote');
    }));
    registerLazyRoutes(['promote'], load);
    host.showRoute({ name: 'promote', seedId: 's1' });
    loads[0]!.resolve();
    await settle();
    expect(host.currentRoute).toEqual({ name: 'login' });
    expect(events).toEqual(['dispose promote']);
  });

  it('says so when the module fails to load, and Try again loads it again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { load, loads } = deferredModule(() => registerRoute('batch', (_route, screen) => {
      screen.textContent = 'batch';
    }));
    registerLazyRoutes(['batch'], load);
    const { centre, host } = setup();
    host.showRoute({ name: 'batch' });
    loads[0]!.reject(new TypeError('Importing a module script failed.'));
    await settle();
    expect(centre.textContent).toContain(VIEW_LOAD_FAILED);
    centre.querySelector('button')!.click();
    loads[1]!.resolve();
    await settle();
    expect(centre.textContent).toBe('batch');
  });
});
