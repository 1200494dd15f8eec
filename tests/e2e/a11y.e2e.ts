// Accessibility of the main views in Chromium against the demo node, checked with axe-core: no
// serious or critical violation on any of them.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { AXE_PATH, AXE_TAGS, TOAST_SETTLED, seriousOnes, type Violation } from './axe';
import { routeShown } from './browser';
import { useScenario } from './scenario';
import { DEMO_PASSWORD } from './testnode';

const scenario = useScenario({ demo: true, noScanner: true });
/** The serious and critical violations on the page as it is, one line each. */
async function violations(page: Page): Promise<string[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE_PATH });
  await page.evaluate(TOAST_SETTLED);
  const found = await page.evaluate(async (tags) => {
    const axe = (window as unknown as { axe: { run(context: unknown, options: unknown): Promise<{ violations: Violation[] }> } }).axe;
    return (await axe.run(document, { runOnly: { type: 'tag', values: tags } })).violations;
  }, AXE_TAGS);
  return seriousOnes(found);
}

async function show(page: Page, nav: string, route: string) {
  await page.locator('.left-rail').getByRole('button', { name: nav }).first().click();
  await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe(route);
}

const KINDS = ['Hello, QAV!', 'Sunrise', 'Test pattern', 'A 330 Hz tone', 'Blue cube', 'Starter kit', 'Behind the scenes', 'Members-only notes'];

describe('accessibility', () => {
  it('has no serious or critical violations on the main views', { timeout: 240_000 }, async () => {
    const { page } = await scenario.open();
    page.setDefaultTimeout(120_000);
    const report: Record<string, string[]> = {};
    const check = async (name: string) => {
      const found = await violations(page);
      if (found.length > 0) report[name] = found;
    };
    await check('login');
    await page.getByLabel('Username').fill('alice');
    await page.getByLabel('Password').fill(DEMO_PASSWORD);
    await page.getByLabel('Password').press('Enter');
    await page.locator('article.card').nth(2).waitFor();
    await check('home');
    for (const title of KINDS) {
      await page.locator('article.card', { hasText: title }).first().dispatchEvent('click');
      await expect.poll(() => page.locator('.seed-page').textContent(), { timeout: 120_000 }).toContain(title);
      await check(`seed ${title}`);
      await page.locator('.left-rail').getByRole('button', { name: 'Home' }).click();
      await page.locator('article.card').nth(2).waitFor();
    }
    await page.locator('.left-rail .postbtn').click();
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('post');
    await check('composer');
    for (const [nav, route] of [['Wallet', 'wallet'], ['Your ads', 'ads'], ['Profile', 'feed']] as const) {
      await show(page, nav, route);
      await check(route === 'feed' ? 'own posts' : route);
    }
    await page.locator('.centre').getByRole('button', { name: 'Edit profile' }).click();
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('editprofile');
    await check('profile editor');
    await page.locator('.left-rail').getByRole('button', { name: 'Home' }).click();
    await page.locator('article.card', { hasText: 'Sunrise' }).first().dispatchEvent('click');
    await page.locator('.seed-page button.more').click();
    await page.getByRole('button', { name: 'Promote this post (ad)' }).click();
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('promote');
    await page.locator('.ad-estimate').waitFor();
    await check('promote');
    expect(report).toEqual({});
  });
});

describe('what a screen reader and a keyboard user are told', () => {
  it('marks toggles, the current place, and shows the focus', async () => {
    const { page } = await scenario.open();
    await page.getByLabel('Username').fill('bob');
    await page.getByLabel('Password').fill(DEMO_PASSWORD);
    await page.getByLabel('Password').press('Enter');
    const card = page.locator('article.card', { hasText: 'Sunrise' }).first();
    await card.waitFor();
    const like = card.locator('button.like');
    const pressed = await like.getAttribute('aria-pressed');
    await like.click();
    await expect.poll(() => card.locator('button.like').getAttribute('aria-pressed')).toBe(pressed === 'true' ? 'false' : 'true');
    expect(await card.getByRole('button', { name: 'Bookmark' }).getAttribute('aria-pressed')).toMatch(/^(true|false)$/);
    expect(await card.getByRole('button', { name: 'More' }).count()).toBe(1);
    expect(await page.locator('.left-rail nav [aria-current="page"]').textContent()).toContain('Home');
    expect(await page.locator('.pagehead .tabs [aria-current="page"]').count()).toBe(1);
    // The quick composer's box has no border: the focus ring is what shows it has the keyboard.
    const box = page.locator('.quick-composer textarea');
    await box.focus();
    expect(await box.evaluate((field) => getComputedStyle(field).outlineStyle)).toBe('solid');
  });
});
