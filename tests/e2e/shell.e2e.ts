// The frame and the navigation as a user clicks through them: which rails and bars show at each
// window width, the window's back button through a full back stack, and going home.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { routeShown, screenshot, uniqueUser, type AppPage } from './browser';
import { MAX_HISTORY_DEPTH } from '../../page/shell/history';
import { useScenario } from './scenario';

const scenario = useScenario();

/** The route shown, as the chrome names it: the active item of the left rail, or the route name. */
async function where(page: Page): Promise<string> {
  const active = await page.locator('.left-rail nav button.active').getAttribute('data-nav').catch(() => null);
  return active ?? (await routeShown(page).getAttribute('data-route')) ?? '';
}

async function loggedInApp(width = 1300): Promise<AppPage> {
  const opened = await scenario.open({ width });
  const user = uniqueUser('sh');
  await scenario.node.register(user, 'the right one');
  await opened.page.getByLabel('Username').fill(user);
  await opened.page.getByLabel('Password').fill('the right one');
  await opened.page.getByLabel('Password').press('Enter');
  await opened.page.locator('.left-rail .account').waitFor({ state: 'attached' });
  return opened;
}

describe('the frame', () => {
  const shown = (page: Page) => Promise.all(['.topbar', '.bottombar', '.left-rail', '.right-rail'].map((s) => page.locator(s).isVisible()));

  it('shows the bars on narrow windows and the rails on wide ones; no bottom bar on the login view', async () => {
    let app = await scenario.open({ width: 400 });
    const { page } = app;
    // [top bar, bottom bar, left rail, right rail]
    expect(await shown(page)).toEqual([true, false, false, false]);
    expect(await page.locator('.topbar').textContent()).toContain(scenario.node.url.replace('http://', ''));
    await screenshot(page, 'login-400');
    await page.setViewportSize({ width: 1300, height: 800 });
    expect(await shown(page)).toEqual([false, false, true, true]);
    await screenshot(page, 'login-1300');
    await app.close();

    app = await loggedInApp(400);
    await app.page.locator('.bottombar button', { hasText: 'Wallet' }).click();
    await expect.poll(() => routeShown(app!.page).getAttribute('data-route')).toBe('wallet');
    for (const [width, expected] of [[400, [true, true, false, false]], [1100, [false, false, true, false]], [1300, [false, false, true, true]]] as const) {
      await app.page.setViewportSize({ width, height: 800 });
      expect(await shown(app.page)).toEqual(expected);
      await screenshot(app.page, `wallet-${width}`);
    }
    expect(await app.page.locator('.left-rail nav button.active').textContent()).toBe('¤Wallet');
  });
});

describe('navigation', () => {
  const ITEMS = ['explore', 'bookmarks', 'wallet', 'ads', 'profile'];

  async function clickNav(page: Page, count: number): Promise<string[]> {
    const visited: string[] = [];
    for (let n = 0; n < count; n += 1) {
      const item = ITEMS[n % ITEMS.length]!;
      await page.locator(`.left-rail [data-nav="${item}"]`).click();
      visited.push(item);
    }
    return visited;
  }

  it('steps back with the window\'s back button through every history entry after 51 navigations', async () => {
    const app = await loggedInApp();
    const { page } = app;
    const visited = await clickNav(page, 51);
    expect(await where(page)).toBe(visited[50]);
    // Chromium keeps 50 entries per window; the page pushes no more than it keeps, so every
    // back step lands on a route and none goes nowhere.
    for (let n = 49; n >= 50 - MAX_HISTORY_DEPTH; n -= 1) {
      await page.goBack();
      await expect.poll(() => where(page)).toBe(visited[n]);
    }
    expect(await page.evaluate(() => history.state)).toBeNull();
  });

  it('goes home in one step from deep in the stack, rendering the home feed once', async () => {
    const app = await loggedInApp();
    const { page } = app;
    await clickNav(page, 55);
    await page.evaluate(() => {
      const counts = { screens: 0 };
      (window as unknown as { counts: typeof counts }).counts = counts;
      new MutationObserver((records) => {
        for (const record of records) counts.screens += record.addedNodes.length;
      }).observe(document.querySelector('.centre')!, { childList: true });
    });
    await page.locator('.left-rail .logo').click();
    await expect.poll(() => page.evaluate(() => history.state)).toBeNull();
    expect(await where(page)).toBe('home');
    // The pop event of the unwinding came and went without a second render.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    expect(await page.evaluate(() => (window as unknown as { counts: { screens: number } }).counts.screens)).toBe(1);

    // Logging out from the account menu leaves nothing to go back to in the old account.
    await page.locator('.left-rail .account').click();
    await page.locator('.sheet').getByRole('button', { name: /^Log out @/ }).click();
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('login');
    expect(await page.locator('#toast').textContent()).toBe('Logged out.');
    expect(await page.locator('.left-rail nav button').count()).toBe(2);
  });
});
