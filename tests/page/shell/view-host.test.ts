// @vitest-environment happy-dom
// One route at a time in the centre: signals, disposers, fresh screens and scroll offsets per route key.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Seed } from '../../../page/node/types';
import { navigate } from '../../../page/shell/navigation';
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
  let login = new AbortController();
  const host = new ViewHost(centre, { afterRender: chrome, nextFrame: (run) => frames.push(run), loginSignal: () => login.signal });
  const runFrames = () => frames.splice(0).forEach((run) => run());
  const changeLogin = () => {
    const ended = login;
    login = new AbortController();
    ended.abort();
  };
  return { centre, host, chrome, runFrames, changeLogin };
}

const record: Seed = { id: 'a1', owner: 'ann', title: 'x', likes: 0, views: 0, comments: 0, qav_earned: 0 };

describe('routes', () => {
  it.each<[Route, Route, boolean]>([
    [{ name: 'seed', id: 'a1', seed: record }, { name: 'seed', id: 'a1' }, true],
    [{ name: 'seed', id: 'a1' }, { name: 'seed', id: 'a2' }, false],
    [{ name: 'feed', src: 'explore', q: 'cats' }, { name: 'feed', src: 'explore', q: 'dogs' }, false],
    [{ name: 'login', back: { name: 'wallet' } }, { name: 'login' }, true],
  ])('%j and %j share a key: %s', (a, b, same) => {
    expect(routeKey(a) === routeKey(b)).toBe(same);
  });

  it('a misspelt route or a missing field does not compile', () => {
    const refused = () => {
      // @ts-expect-error no such route
      navigate({ name: 'seeds', id: 's1' });
      // @ts-expect-error a seed page needs its id
      navigate({ name: 'seed' });
      // @ts-expect-error a user's feed needs the user
      navigate({ name: 'feed', src: 'user' });
      // @ts-expect-error a renderer gets the fields of its own route only
      registerRoute('seed', (route) => route.seedId);
    };
    expect(refused).toBeTypeOf('function');
  });
});

describe('ViewHost', () => {
  it('ends a route (signal, then disposer) exactly once, before the next renderer, and gives every route a fresh screen', () => {
    const events: string[] = [];
    registerRoute('ads', (_route, screen, signal) => {
      events.push(`render ads, ${screen.isConnected}`);
      screen.textContent = 'A';
      signal.addEventListener('abort', () => events.push('abort ads'));
      return () => events.push('dispose ads');
    });
    registerRoute('batch', () => {
      events.push('render batch');
    });
    const { centre, host, chrome } = setup();
    host.showRoute({ name: 'ads' });
    host.showRoute({ name: 'batch' });
    host.showRoute({ name: 'batch' });
    expect(events).toEqual(['render ads, true', 'abort ads', 'dispose ads', 'render batch', 'render batch']);
    expect(centre.children).toHaveLength(1);
    expect(centre.firstElementChild?.className).toBe('screen');
    expect(centre.textContent).toBe('');
    expect(chrome).toHaveBeenCalledTimes(3);
  });

  it('a renderer that redirects while rendering is ended at once; the route it sent the user to keeps its disposer', () => {
    const events: string[] = [];
    const { host } = setup();
    registerRoute('post', (_route, _screen, signal) => {
      host.showRoute({ name: 'login', back: { name: 'post' } });
      events.push(`post signal aborted: ${signal.aborted}`);
      return () => events.push('dispose post');
    });
    registerRoute('login', () => () => events.push('dispose login'));
    try {
      host.showRoute({ name: 'post' });
      expect(host.currentRoute).toEqual({ name: 'login', back: { name: 'post' } });
      expect(events).toEqual(['post signal aborted: true', 'dispose post']);
      host.showRoute({ name: 'wallet' });
      expect(events).toEqual(['post signal aborted: true', 'dispose post', 'dispose login']);
    } finally {
      registerRoute('post', () => {});
      registerRoute('login', () => {});
    }
  });

  it('aborts the shown route\'s signal when the login changes; the next route gets a live one', () => {
    const signals: AbortSignal[] = [];
    registerRoute('wallet', (_route, _screen, signal) => {
      signals.push(signal);
    });
    const { host, changeLogin } = setup();
    host.showRoute({ name: 'wallet' });
    changeLogin();
    host.showRoute({ name: 'wallet' });
    expect(signals.map((signal) => signal.aborted)).toEqual([true, false]);
  });

  it('leaves the screen empty for a route without a renderer and survives a renderer that throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    registerRoute('promote', () => {
      throw new Error('boom');
    });
    const { centre, host, chrome } = setup();
    host.showRoute({ name: 'editprofile' });
    host.showRoute({ name: 'promote', seedId: 's1' });
    expect(host.currentRoute).toEqual({ name: 'promote', seedId: 's1' });
    expect(centre.querySelector('.screen')?.childNodes).toHaveLength(0);
    expect(chrome).toHaveBeenCalledTimes(2);
  });

  it('restores the scroll offset of the route key when asked, and starts new visits at the top', () => {
    const { centre, host, runFrames } = setup();
    const explore = (q: string): Route => ({ name: 'feed', src: 'explore', q });
    host.showRoute(explore('cats'));
    centre.scrollTop = 700;
    host.showRoute(explore('dogs'));
    centre.scrollTop = 300;
    host.showRoute({ name: 'seed', id: 'a1', seed: record });
    centre.scrollTop = 900;
    host.showRoute(explore('cats'), true);
    expect(centre.scrollTop).toBe(0);
    runFrames();
    expect(centre.scrollTop).toBe(700);
    host.showRoute({ name: 'seed', id: 'a1' }, true);
    runFrames();
    expect(centre.scrollTop).toBe(900);
    host.showRoute(explore('dogs'));
    runFrames();
    expect(centre.scrollTop).toBe(0);
  });

  it('drops a scroll restore whose route was left before the frame came', () => {
    const { centre, host, runFrames } = setup();
    host.showRoute({ name: 'feed', src: 'explore', q: 'one' });
    centre.scrollTop = 500;
    host.showRoute({ name: 'feed', src: 'explore', q: 'two' });
    host.showRoute({ name: 'feed', src: 'explore', q: 'one' }, true);
    host.showRoute({ name: 'feed', src: 'explore', q: 'three' });
    runFrames();
    expect(centre.scrollTop).toBe(0);
  });
});
