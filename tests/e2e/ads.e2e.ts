// Promotion in Chromium against the demo node: alice promotes her post from its "•••" menu, sees the
// new ad among her campaigns and stops it once, whatever the clicks.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { routeShown, screenshot } from './browser';
import { useScenario } from './scenario';
import { DEMO_PASSWORD } from './testnode';

const scenario = useScenario({ demo: true, testHooks: true });
const SLOW = { timeout: 120_000 };

const centre = (page: Page) => page.locator('.centre');
const route = (page: Page) => routeShown(page).getAttribute('data-route');

async function cancels(): Promise<number> {
  const counters = (await scenario.node.counters()) as { requests?: Record<string, number> };
  return Object.entries(counters.requests ?? {}).filter(([key]) => /^POST \/ads\/campaigns\/.+\/cancel$/.test(key))
    .reduce((sum, [, n]) => sum + n, 0);
}

describe('ads', SLOW, () => {
  it('promotes a post, lists the running ad and stops it once', async () => {
    const { page } = await scenario.open();
    await page.getByLabel('Username').fill('alice');
    await page.getByLabel('Password').fill(DEMO_PASSWORD);
    await page.getByLabel('Password').press('Enter');
    await page.locator('article.card').first().waitFor();
    await page.locator('.left-rail [data-nav="ads"]').click();
    await expect.poll(() => centre(page).locator('.ad-row').count()).toBe(1);

    await centre(page).getByText('View post').click();
    await expect.poll(() => route(page)).toBe('seed');
    await centre(page).locator('button.more').click();
    await page.locator('.sheet').getByRole('button', { name: 'Promote this post (ad)' }).click();
    await expect.poll(() => route(page)).toBe('promote');
    const form = centre(page).locator('.ad-form');
    await expect.poll(() => form.locator('.ad-estimate').textContent()).toMatch(/^About \d{1,3}(,\d{3})* views over 7 days at today's rate \([\d.]+ QAV per 1,000\)/);
    await expect.poll(() => form.textContent()).toMatch(/Balance: [\d.,]+ QAV/);
    const [budget, max] = await form.locator('input[type=number]').all();
    await max!.fill('8');
    expect(await form.locator('.ad-estimate .danger').textContent()).toBe('Your max is under the market rate: the ad only shows when the price drops to it.');
    await max!.fill('12');
    await budget!.fill('5');
    expect(await form.getByRole('button', { name: 'Start ad' }).isDisabled()).toBe(true);
    await budget!.fill('20');
    await screenshot(page, 'promote-form');
    await form.getByRole('button', { name: 'Start ad' }).click();
    await expect.poll(() => route(page)).toBe('ads');
    expect(await page.locator('#toast').textContent()).toBe('Your ad is running');
    await expect.poll(() => centre(page).locator('.ad-row').count()).toBe(2);
    await screenshot(page, 'ads-list');

    const before = await cancels();
    const stop = centre(page).locator('.ad-row').first().getByRole('button', { name: 'Stop ad' });
    await stop.dblclick();
    await expect.poll(() => page.locator('#toast').textContent()).toMatch(/^Ad stopped\. [\d.,]+ QAV back to your wallet\.$/);
    await expect.poll(() => centre(page).locator('.ad-row .ad-status').first().textContent()).toMatch(/^Stopped \d+s ago$/);
    expect(await cancels()).toBe(before + 1);
    expect(await page.locator('#toast').getAttribute('class')).not.toContain('error');
  });
});
