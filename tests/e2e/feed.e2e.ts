// The feed as a user sees it in Chromium against the demo test node: cards of every kind, the
// sponsored card and its one ad view, likes, bookmarks and follows on every card of a seed or
// creator, search, a profile, the logged-out prompts and a feed that fails to load.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { routeShown, screenshot, type AppPage } from './browser';
import { useScenario } from './scenario';
import { DEMO_PASSWORD } from './testnode';

const scenario = useScenario({ demo: true, testHooks: true });
// Each scenario logs in and loads a feed with pictures, a player and a 3D view: on a busy
// two-core machine one can take most of a minute.
const SLOW = { timeout: 120_000 };

async function logIn(user: string, width = 1300): Promise<Page> {
  return (await logInApp(user, width)).page;
}

async function logInApp(user: string, width = 1300): Promise<AppPage> {
  const app = await scenario.open({ width });
  const { page } = app;
  await page.getByLabel('Username').fill(user);
  await page.getByLabel('Password').fill(DEMO_PASSWORD);
  await page.getByLabel('Password').press('Enter');
  await page.locator('article.card').first().waitFor();
  return app;
}

const cards = (page: Page) => page.locator('.centre article.card');
const footer = (page: Page) => page.locator('.centre .screen > .end, .centre .screen > .empty');

async function requests(): Promise<Record<string, number>> {
  return ((await scenario.node.counters()) as { requests: Record<string, number> }).requests;
}

describe('the home feed', SLOW, () => {
  it('shows cards of every kind, the sponsored card after its host, and reports one ad view', async () => {
    await scenario.node.hook('reset');
    const page = await logIn('carol');
    await expect.poll(() => footer(page).textContent()).toMatch(/^\d+ seeds · you're all caught up$/);
    const media = page.locator('.centre article.card .media');
    expect(await media.locator('.overlay').count()).toBeGreaterThanOrEqual(2);
    expect(await page.locator('.centre .media.audio audio').count()).toBe(1);
    expect(await page.locator('.centre .media.model').count()).toBe(1);
    expect(await page.locator('.centre .badge.exclusive').count()).toBe(2);
    expect(await page.locator('.centre article.card .scan').count()).toBe(1);
    expect(await page.locator('.centre article.card', { hasText: 'Hello, QAV!' }).locator('h3').count()).toBe(0);

    const sponsored = page.locator('.centre article.card:has(.sponsored)');
    expect(await sponsored.count()).toBe(1);
    expect(await sponsored.getAttribute('data-owner')).toBe('alice');
    // The host is another creator's post, right before it.
    const hostOwner = await sponsored.evaluate((card) => (card.previousElementSibling as HTMLElement).dataset.owner);
    expect(hostOwner).not.toBe('alice');
    // Pictures above it load as they come into view and push it down: keep it in view, as a reader would.
    await expect.poll(async () => {
      await sponsored.scrollIntoViewIfNeeded();
      return (await requests())['POST /ads/view'] ?? 0;
    }).toBe(1);
    await page.locator('.centre').evaluate((centre) => centre.scrollBy(0, -5000));
    await sponsored.scrollIntoViewIfNeeded();
    await page.waitForTimeout(1500);
    expect((await requests())['POST /ads/view']).toBe(1);

    await page.locator('.centre').evaluate((centre) => centre.scrollTo(0, 0));
    for (const width of [400, 1100, 1300]) {
      await page.setViewportSize({ width, height: 800 });
      await screenshot(page, `feed-${width}`);
    }
  });

  it('shows a like, a bookmark and a follow on every card of that seed and creator', async () => {
    const page = await logIn('carol');
    const sunrise = cards(page).filter({ hasText: 'Sunrise' });
    await expect.poll(() => sunrise.count()).toBe(2);
    const likes = () => sunrise.locator('.like').allTextContents();
    const before = await likes();
    expect(before[0]).toBe(before[1]);
    const wasOn = await sunrise.locator('.like.on').count();
    // The sponsored copy's like changes the seed's own card too.
    await sunrise.nth(1).locator('.like').click();
    await expect.poll(async () => (await likes())[0]).not.toBe(before[0]);
    const after = await likes();
    expect(after[1]).toBe(after[0]);
    expect(await sunrise.locator('.like.on').count()).toBe(wasOn === 2 ? 0 : 2);
    await sunrise.nth(0).locator('.mark').click();
    await expect.poll(() => sunrise.locator('.mark').allTextContents()).toEqual(['★', '★']);

    const bobs = cards(page).filter({ has: page.locator('.who .name', { hasText: /^bob$/ }) }).locator('button.follow');
    expect(new Set(await bobs.allTextContents())).toEqual(new Set(['Following']));
    await bobs.first().click();
    await expect.poll(async () => new Set(await bobs.allTextContents())).toEqual(new Set(['Follow']));
    await bobs.last().click();
    // The pointer still rests on that button, which offers "Unfollow" until it leaves.
    expect(await bobs.last().textContent()).toBe('Unfollow');
    await page.mouse.move(0, 0);
    await expect.poll(async () => new Set(await bobs.allTextContents())).toEqual(new Set(['Following']));
  });

  it('searches, and shows a creator’s profile with their posts', async () => {
    const page = await logIn('carol');
    await page.locator('.left-rail nav button[data-nav="explore"]').click();
    const field = page.locator('.searchrow input');
    await field.fill('cube');
    await field.press('Enter');
    await expect.poll(() => footer(page).textContent()).toBe('1 result for "cube"');
    expect(await cards(page).locator('h3').allTextContents()).toEqual(['Blue cube']);

    await cards(page).first().locator('.who .name').click();
    await expect.poll(() => page.locator('.profile-head h2').textContent()).toBe('Alice');
    expect(await page.locator('.profile-head .counts').textContent()).toMatch(/^\d+ followers? · 1 following$/);
    await expect.poll(() => footer(page).textContent()).toMatch(/^\d+ posts$/);
    expect(new Set(await cards(page).evaluateAll((all) => all.map((card) => (card as HTMLElement).dataset.owner)))).toEqual(new Set(['alice']));
    await screenshot(page, 'feed-profile');
  });
});

/** The card first in view: its place in the list, its seed and how far below the column's top it is. */
function firstShown(page: Page): Promise<{ index: number; id: string; top: number }> {
  return page.evaluate(() => {
    const centre = document.querySelector('.centre')!.getBoundingClientRect().top;
    const all = [...document.querySelectorAll<HTMLElement>('.centre article.card')];
    const index = all.findIndex((card) => card.getBoundingClientRect().bottom > centre + 1);
    return { index, id: all[index]?.dataset.id ?? '', top: (all[index]?.getBoundingClientRect().top ?? 0) - centre };
  });
}

describe('coming back to the feed from a post', SLOW, () => {
  it('shows the same card first in view, where it was, and keeps it still', async () => {
    const page = await logIn('carol', 1300);
    await expect.poll(() => footer(page).textContent()).toMatch(/^\d+ seeds/);
    // Down the list, to a card a reader would open: one with a title or a text to click.
    const opened = await page.evaluate(() => {
      const centre = document.querySelector<HTMLElement>('.centre')!;
      const all = [...centre.querySelectorAll<HTMLElement>('article.card')];
      const index = all.findIndex((card, at) => at >= all.length / 2 && card.querySelector('h3, .text') !== null);
      // Its top a little above the column's: the card is first in view, partly scrolled past.
      centre.scrollTop += all[index]!.getBoundingClientRect().top - centre.getBoundingClientRect().top + 30;
      return index;
    });
    await expect.poll(async () => (await firstShown(page)).index).toBe(opened);
    const before = await firstShown(page);
    // Clicked where it is: a pointer click would first scroll the text into view.
    await cards(page).nth(opened).locator('h3, .text').first().evaluate((text) => (text as HTMLElement).click());
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('seed');
    await page.goBack();
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('feed');
    const after = await firstShown(page);
    expect([after.index, after.id]).toEqual([before.index, before.id]);
    expect(Math.abs(after.top - before.top)).toBeLessThanOrEqual(40);
    // With no input, the card stays where it is while pictures and players settle around it.
    const tops: number[] = [];
    for (let n = 0; n < 16; n += 1) {
      tops.push(await page.locator('.centre article.card').nth(opened).evaluate((card) =>
        card.getBoundingClientRect().top - document.querySelector('.centre')!.getBoundingClientRect().top));
      await page.waitForTimeout(100);
    }
    expect(Math.max(...tops) - Math.min(...tops)).toBeLessThanOrEqual(100);
  });
});

describe('sharing', SLOW, () => {
  it("copies a card's public link, and opens X (observed, not followed) from the seed page", async () => {
    const app = await logInApp('carol');
    const { page } = app;
    await app.context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const card = cards(page).filter({ hasText: 'Blue cube' });
    const id = await card.getAttribute('data-id');
    await card.locator('.copy').click();
    await expect.poll(() => page.locator('#toast').textContent()).toBe('Link copied to the clipboard.');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(`https://node.qav.network/p/${id}`);

    await card.locator('h3').click();
    await page.locator('.centre .screen[data-route="seed"]').getByRole('button', { name: 'Share on X' }).click();
    await expect.poll(() => app.offsite.length).toBe(1);
    const intent = new URL(app.offsite[0]!);
    expect([intent.origin + intent.pathname, intent.searchParams.get('text'), intent.searchParams.get('url')])
      .toEqual(['https://x.com/intent/post', 'Blue cube by alice on QAV', `https://node.qav.network/p/${id}`]);
    expect(await page.locator('#toast').textContent()).toBe('Opened X to share.');
    // The browser was asked and refused by the test: nothing left this computer.
    app.offsite.length = 0;
  });
});

describe('without a login and on failures', SLOW, () => {
  it('prompts for a login on the personal feeds and asks the node for nothing there', async () => {
    const { page } = await scenario.open();
    await scenario.node.hook('reset');
    await page.locator('.left-rail nav button[data-nav="home"]').click();
    await cards(page).first().waitFor();
    for (const [tab, prompt] of [
      ['Following', 'Log in to follow creators and see their posts here.'],
      ['Bookmarks', 'Log in to keep posts in your Bookmarks.'],
    ]) {
      await page.locator('.pagehead .tabs button', { hasText: tab }).click();
      await expect.poll(() => footer(page).textContent()).toBe(`${prompt}Log in`);
    }
    const sent = await requests();
    expect([sent['GET /feed/following'], sent['GET /bookmarks']]).toEqual([undefined, undefined]);
    await footer(page).getByRole('button', { name: 'Log in' }).click();
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('login');
  });

  it('says the feed could not load and loads it on "Try again"', async () => {
    const page = await logIn('bob');
    await scenario.node.hook('fail', { path: '/feed', status: 503, count: 1, detail: 'The node is being updated.' });
    await page.locator('.pagehead .tabs button', { hasText: 'For you' }).click();
    await expect.poll(() => footer(page).textContent()).toBe("Couldn't load the feed.The node is being updated.Try again");
    await footer(page).getByRole('button', { name: 'Try again' }).click();
    await expect.poll(() => cards(page).count()).toBeGreaterThan(5);
  });
});
