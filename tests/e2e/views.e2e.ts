// The views as laid out in Chromium: walked as a demo user, whatever a view marks hidden stays out
// of sight.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { routeShown, shownThoughHidden } from './browser';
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
