// @vitest-environment happy-dom
// One route at a time in the centre: disposers, fresh screens and scroll offsets per route key.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { registerRoute, routeKey, type Route } from '../../../page/shell/routes';
import { ViewHost } from '../../../page/shell/view-host';

afterEach(() => {
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

function setup() {
  const centre = document.createElement('main');
  document.body.appendChild(centre);
  const frames: (() => void)[] = [];
  const chrome = vi.fn();
  const host = new ViewHost(centre, { afterRender: chrome, nextFrame: (run) => frames.push(run) });
  const runFrames = () => frames.splice(0).forEach((run) => run());
  return { centre, host, chrome, runFrames };
}

describe('routeKey', () => {
  it.each([
    [{ name: 'seed', id: 'a1', seed: { id: 'a1', title: 'x' } }, { name: 'seed', id: 'a1' }, true],
    [{ name: 'seed', id: 'a1' }, { name: 'seed', id: 'a2' }, false],
    [{ name: 'feed', src: 'explore', q: 'cats' }, { name: 'feed', src: 'explore', q: 'dogs' }, false],
    [{ name: 'login', back: { name: 'wallet' } }, { name: 'login' }, true],
  ])('%j and %j share a key: %s', (a: Route, b: Route, same) => {
    expect(routeKey(a) === routeKey(b)).toBe(same);
  });
});

describe('ViewHost', () => {
  it('runs the disposer exactly once, before the next renderer, and gives every route a fresh screen', () => {
    const events: string[] = [];
    registerRoute('t-a', (_route, screen) => {
      events.push(`render a, ${screen.isConnected}`);
      screen.textContent = 'A';
      return () => events.push('dispose a');
    });
    registerRoute('t-b', () => {
      events.push('render b');
    });
    const { centre, host, chrome } = setup();
    host.showRoute({ name: 't-a' });
    host.showRoute({ name: 't-b' });
    host.showRoute({ name: 't-b' });
    expect(events).toEqual(['render a, true', 'dispose a', 'render b', 'render b']);
    expect(centre.children).toHaveLength(1);
    expect(centre.firstElementChild?.className).toBe('screen');
    expect(centre.textContent).toBe('');
    expect(chrome).toHaveBeenCalledTimes(3);
  });

  it('leaves the screen empty for a route without a renderer and survives a renderer that throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    registerRoute('t-broken', () => {
      throw new Error('boom');
    });
    const { centre, host, chrome } = setup();
    host.showRoute({ name: 'no-such-view' });
    host.showRoute({ name: 't-broken' });
    expect(host.currentRoute).toEqual({ name: 't-broken' });
    expect(centre.querySelector('.screen')?.childNodes).toHaveLength(0);
    expect(chrome).toHaveBeenCalledTimes(2);
  });

  it('restores the scroll offset of the route key when asked, and starts new visits at the top', () => {
    registerRoute('t-list', () => {});
    const { centre, host, runFrames } = setup();
    const explore = (q: string): Route => ({ name: 't-list', q });
    host.showRoute(explore('cats'));
    centre.scrollTop = 700;
    host.showRoute(explore('dogs'));
    centre.scrollTop = 300;
    host.showRoute({ name: 't-list', q: 'cats', seed: { big: 'record' } }, true);
    expect(centre.scrollTop).toBe(0);
    runFrames();
    expect(centre.scrollTop).toBe(700);
    host.showRoute(explore('dogs'));
    runFrames();
    expect(centre.scrollTop).toBe(0);
  });

  it('drops a scroll restore whose route was left before the frame came', () => {
    registerRoute('t-list', () => {});
    const { centre, host, runFrames } = setup();
    host.showRoute({ name: 't-list', q: 'one' });
    centre.scrollTop = 500;
    host.showRoute({ name: 't-list', q: 'two' });
    host.showRoute({ name: 't-list', q: 'one' }, true);
    host.showRoute({ name: 't-list', q: 'three' });
    runFrames();
    expect(centre.scrollTop).toBe(0);
  });
});
