// The back stack over a history that behaves like a Chromium web view's: entries, an index, one
// asynchronous pop event per traversal, at most 50 entries (the oldest are dropped), and a
// traversal out of range that does nothing.
import { describe, expect, it } from 'vitest';
import { MAX_BACK_STACK, MAX_HISTORY_DEPTH, Navigator } from '../../../page/shell/history';
import { HOME_ROUTE, type Route } from '../../../page/shell/routes';

class FakeHistory {
  entries: unknown[] = [null];
  index = 0;
  onpop: () => void = () => {};

  pushState(state: unknown): void {
    this.entries.splice(this.index + 1, Infinity, state);
    this.index += 1;
    if (this.entries.length > 50) {
      this.entries.shift();
      this.index -= 1;
    }
  }

  back(): void {
    this.go(-1);
  }

  go(delta: number): void {
    const target = this.index + delta;
    if (delta === 0 || target < 0 || target >= this.entries.length) return;
    this.index = target;
    queueMicrotask(() => this.onpop());
  }
}

function setup() {
  const history = new FakeHistory();
  const shown: { route: Route; restore: boolean }[] = [];
  let current: Route = HOME_ROUTE;
  const nav = new Navigator(history, (route, restore) => {
    current = route;
    shown.push({ route, restore });
  }, () => current);
  history.onpop = () => nav.onPop(history.entries[history.index]);
  const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
  return { history, nav, shown, settle, current: () => current };
}

const seed = (n: number): Route => ({ name: 'seed', id: `s${n}` });

describe('Navigator', () => {
  it('keeps the 50 latest routes after 51 navigations, and steps back through all of them to the home feed', async () => {
    const { history, nav, settle, current } = setup();
    for (let n = 1; n <= 51; n += 1) nav.navigate(seed(n));
    expect(nav.backStack).toHaveLength(MAX_BACK_STACK);
    expect(nav.backStack[0]).toEqual(seed(1));
    // The history holds no more entries than the web view keeps.
    expect([history.entries.length, nav.historyDepth]).toEqual([MAX_HISTORY_DEPTH + 1, MAX_HISTORY_DEPTH]);
    // The window's back button, as long as there are entries; then the views' back buttons.
    for (let n = 50; n > 50 - MAX_HISTORY_DEPTH; n -= 1) {
      history.back();
      await settle();
      expect(current()).toEqual(seed(n));
    }
    expect([history.index, nav.historyDepth]).toEqual([0, 0]);
    for (let n = 50 - MAX_HISTORY_DEPTH; n >= 1; n -= 1) {
      nav.goBack();
      await settle();
      expect(current()).toEqual(seed(n));
    }
    expect(nav.backStack).toEqual([]);
    nav.goBack();
    expect(current()).toEqual(HOME_ROUTE);
  });

  it('goHome from more routes than history entries still unwinds every entry', async () => {
    const { history, nav, shown, settle } = setup();
    for (let n = 1; n <= 60; n += 1) nav.navigate(seed(n));
    shown.length = 0;
    nav.goHome();
    await settle();
    expect(shown).toEqual([{ route: HOME_ROUTE, restore: false }]);
    expect([history.index, nav.historyDepth]).toEqual([0, 0]);
  });

  it('goes back with scroll restore, and to the home feed when there is nothing to go back to', async () => {
    const { nav, shown, settle } = setup();
    nav.goBack();
    expect(shown).toEqual([{ route: HOME_ROUTE, restore: true }]);
    nav.navigate({ name: 'feed', src: 'explore' });
    nav.navigate(seed(1));
    nav.goBack();
    await settle();
    expect(shown.slice(1)).toEqual([
      { route: { name: 'feed', src: 'explore' }, restore: false },
      { route: seed(1), restore: false },
      { route: { name: 'feed', src: 'explore' }, restore: true },
    ]);
  });

  it('goHome unwinds every pushed entry in one traversal and renders the home feed once', async () => {
    const { history, nav, shown, settle } = setup();
    for (let n = 1; n <= 5; n += 1) nav.navigate(seed(n));
    shown.length = 0;
    nav.goHome();
    await settle();
    expect(shown).toEqual([{ route: HOME_ROUTE, restore: false }]);
    expect([history.index, nav.historyDepth, nav.backStack.length]).toEqual([0, 0, 0]);
    // The next back step is a real one again.
    nav.navigate(seed(9));
    history.back();
    await settle();
    expect(shown.at(-1)).toEqual({ route: HOME_ROUTE, restore: true });
  });

  it('does not return to a route shown with replace', async () => {
    const { nav, settle, current, history } = setup();
    nav.navigate({ name: 'feed', src: 'explore' });
    nav.navigate({ name: 'feed', src: 'explore', q: 'cats' }, { replace: true });
    nav.navigate(seed(1));
    expect(history.index).toBe(2);
    nav.goBack();
    await settle();
    expect(current()).toEqual({ name: 'feed', src: 'explore', q: 'cats' });
    nav.goBack();
    await settle();
    expect(current()).toEqual(HOME_ROUTE);
  });

  it('goes forward to the routes gone back from, by the window or goForward, until a new route is shown', async () => {
    const { history, nav, settle, current } = setup();
    nav.navigate(seed(1));
    nav.navigate(seed(2));
    history.back();
    await settle();
    expect(current()).toEqual(seed(1));
    history.go(1);
    await settle();
    expect([current(), nav.historyDepth]).toEqual([seed(2), 2]);
    nav.goBack();
    await settle();
    nav.goBack();
    await settle();
    expect(current()).toEqual(HOME_ROUTE);
    nav.goForward();
    await settle();
    expect([current(), nav.historyDepth]).toEqual([seed(1), 1]);
    nav.goBack();
    await settle();
    expect(current()).toEqual(HOME_ROUTE);
    nav.navigate(seed(3));
    nav.goForward();
    await settle();
    expect([current(), nav.backStack]).toEqual([seed(3), [HOME_ROUTE]]);
  });
});
