// The views as laid out in Chromium: walked as a demo user, whatever a view marks hidden stays out
// of sight; a user with the longest name the node allows keeps the chrome and the cards in shape,
// and search is in reach at every window width.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { routeShown, shownThoughHidden, type AppPage } from './browser';
import { useScenario } from './scenario';
import { DEMO_PASSWORD } from './testnode';

const scenario = useScenario({ demo: true });

async function shows(page: Page, route: string): Promise<void> {
  await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe(route);
}

describe('hidden parts of every view', { timeout: 180_000 }, () => {
  it('lays out nothing the page marked hidden, on any view', async () => {
    const { page } = await scenario.open();
    const seen: Record<string, string[]> = {};
    const look = async (view: string) => {
      seen[view] = await shownThoughHidden(page);
    };
    await look('login');
    await page.getByLabel('Username').fill('alice');
    await page.getByLabel('Password').fill(DEMO_PASSWORD);
    await page.getByLabel('Password').press('Enter');
    await page.locator('.centre article.card').first().waitFor();
    await look('home');
    for (const nav of ['explore', 'bookmarks', 'profile', 'wallet', 'ads']) {
      await page.locator(`.left-rail [data-nav="${nav}"]`).click();
      await expect.poll(() => page.locator(`.left-rail [data-nav="${nav}"]`).getAttribute('class')).toContain('active');
      await page.waitForLoadState('networkidle');
      await look(nav);
    }
    await page.locator('.left-rail .postbtn').click();
    await shows(page, 'post');
    await look('post');
    await page.locator('.left-rail button.account').click();
    await page.locator('.sheet').getByRole('button', { name: 'Edit profile' }).click();
    await shows(page, 'editprofile');
    await look('editprofile');
    await page.locator('.left-rail [data-nav="home"]').click();
    await page.locator('.centre article.card h3').first().click();
    await shows(page, 'seed');
    await page.waitForLoadState('networkidle');
    await look('seed');
    expect(Object.entries(seen).filter(([, shown]) => shown.length > 0)).toEqual([]);
  });
});

/** A user with the longest name the node takes, with one text post, logged in on a fresh page. */
async function longNamed(width: number): Promise<{ app: AppPage; user: string }> {
  const user = `long${process.pid}`.padEnd(32, 'n');
  const password = 'long name password';
  await scenario.node.register(user, password).catch(() => {});
  const login = await fetch(`${scenario.node.url}/auth/login`, { method: 'POST', body: new URLSearchParams({ username: user, password }) });
  const { token } = (await login.json()) as { token: string };
  const form = new FormData();
  // A text post travels as a file named post.txt, as the application sends it.
  form.set('file', new Blob(['A post with a long name above it'], { type: 'text/plain' }), 'post.txt');
  const posted = await fetch(`${scenario.node.url}/seeds/upload`, { method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: form });
  expect(posted.ok, await posted.text()).toBe(true);
  const app = await scenario.open({ width });
  await app.page.getByLabel('Username').fill(user);
  await app.page.getByLabel('Password').fill(password);
  await app.page.getByLabel('Password').press('Enter');
  await app.page.locator(`.centre article.card[data-owner="${user}"]`).first().waitFor();
  return { app, user };
}

/** How the boxes of a long name sit: overlaps and overflows in pixels (0 when none). */
function nameLayout(page: Page, user: string) {
  return page.evaluate((name) => {
    const box = (element: Element | null | undefined) => element?.getBoundingClientRect();
    const rail = document.querySelector<HTMLElement>('.left-rail')!;
    const account = document.querySelector('.left-rail .account');
    const dots = box(account?.lastElementChild);
    const label = box(account?.querySelector('.grow'));
    const card = [...document.querySelectorAll('.centre article.card')].find((c) => (c as HTMLElement).dataset.owner === name)!;
    const who = box(card.querySelector('.who'))!;
    const time = box(card.querySelector('.who .time'));
    return {
      railScrollsSideways: rail.offsetParent !== null && rail.scrollWidth > rail.clientWidth,
      nameOverDots: label && dots ? Math.max(0, label.right - dots.left) : 0,
      timeShown: time !== undefined && time.width > 0 && time.right <= who.right + 0.5,
    };
  }, user);
}

describe('a long user name', { timeout: 120_000 }, () => {
  it('is cut short in the rail and on cards, and the post keeps its time', async () => {
    const { app, user } = await longNamed(1300);
    await app.page.locator('.left-rail .account').waitFor();
    expect(await nameLayout(app.page, user)).toEqual({ railScrollsSideways: false, nameOverDots: 0, timeShown: true });
    await app.page.setViewportSize({ width: 400, height: 800 });
    expect((await nameLayout(app.page, user)).timeShown).toBe(true);
    expect(await app.page.evaluate(() => document.querySelector('.topbar')!.scrollWidth <= document.querySelector('.topbar')!.clientWidth)).toBe(true);
  });
});

describe('search at every width', { timeout: 120_000 }, () => {
  it('is one click away, with the field focused', async () => {
    const { page } = await scenario.open({ width: 400 });
    for (const width of [400, 900, 1100, 1300]) {
      await page.setViewportSize({ width, height: 800 });
      await page.locator('.left-rail [data-nav="explore"], .topbar .search-button').locator('visible=true').first().click();
      await shows(page, 'feed');
      await expect.poll(() => page.evaluate(() => document.activeElement?.closest('.searchrow') !== null)).toBe(true);
      await page.goBack();
    }
  });
});
