// Desktop conventions in Chromium against the demo node: links in what users wrote, and sheets
// that behave as modal dialogs for the keyboard.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { routeShown } from './browser';
import { useScenario } from './scenario';
import { DEMO_PASSWORD } from './testnode';

const scenario = useScenario({ demo: true, noScanner: true });

const COMMENT = 'Pictures at https://example.org/sky?x=1. Not javascript:alert(1) nor <b>bold</b>, see #photo';

async function asNode<T>(path: string, init: RequestInit = {}): Promise<T> {
  const response = await fetch(scenario.node.url + path, init);
  if (!response.ok) throw new Error(`${path} answered ${response.status}`);
  return (await response.json()) as T;
}

beforeAll(async () => {
  const { token } = await asNode<{ token: string }>('/auth/login', {
    method: 'POST', body: new URLSearchParams({ username: 'bob', password: DEMO_PASSWORD }),
  });
  const { seeds } = await asNode<{ seeds: { id: string; title: string }[] }>('/search?q=Sunrise');
  const sunrise = seeds.find((seed) => seed.title === 'Sunrise')!;
  await asNode(`/seeds/${sunrise.id}/comments`, {
    method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: new URLSearchParams({ text: COMMENT }),
  });
});

async function logIn(page: Page, user: string) {
  await page.locator('.left-rail').getByRole('button', { name: 'Log in' }).click();
  await page.getByLabel('Username').fill(user);
  await page.getByLabel('Password').fill(DEMO_PASSWORD);
  await page.getByLabel('Password').press('Enter');
  await page.locator('.left-rail .account').waitFor({ state: 'attached' });
}

async function openSunrise(page: Page) {
  await page.locator('.left-rail').getByText('Home').dispatchEvent('click');
  await page.locator('article.card h3', { hasText: 'Sunrise' }).first().dispatchEvent('click');
  await page.locator('.seed-page .comment').first().waitFor();
}

/** Where the page asked to open addresses outside the app (window.open outside the shell). */
async function recordOpened(page: Page): Promise<() => Promise<string[]>> {
  await page.evaluate(() => {
    const opened: string[] = [];
    (window as unknown as { opened: string[] }).opened = opened;
    window.open = (url?: string | URL) => {
      opened.push(String(url));
      return null;
    };
  });
  return () => page.evaluate(() => (window as unknown as { opened: string[] }).opened);
}

describe('links in what users wrote', () => {
  it('opens web addresses outside, searches tags, and shows markup as text', async () => {
    const { page } = await scenario.open();
    await openSunrise(page);
    const comment = page.locator('.seed-page .comment .text', { hasText: 'Pictures at' });
    expect(await comment.textContent()).toBe(COMMENT);
    expect(await comment.locator('b').count()).toBe(0);
    expect(await comment.locator('a').evaluateAll((links) => links.map((a) => [a.textContent, a.getAttribute('href')])))
      .toEqual([['https://example.org/sky?x=1', 'https://example.org/sky?x=1'], ['#photo', '#']]);
    const opened = await recordOpened(page);
    await comment.getByRole('link', { name: 'https://example.org/sky?x=1' }).click();
    expect(await opened()).toEqual(['https://example.org/sky?x=1']);
    expect(await routeShown(page).getAttribute('data-route')).toBe('seed');
    await comment.getByRole('link', { name: '#photo' }).click();
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('feed');
    await expect.poll(() => page.locator('article.card h3', { hasText: 'Sunrise' }).count()).toBeGreaterThan(0);
    expect(await page.locator('.pagehead input').inputValue()).toBe('photo');
  });
});

describe('sheets', () => {
  const activeText = (page: Page) => page.evaluate(() => document.activeElement?.textContent ?? '');
  const inDialog = (page: Page) => page.evaluate(() => !!document.activeElement?.closest('[role="dialog"][aria-modal="true"]'));

  it('keep the focus inside while open, close on Escape, give it back, and confirm on Cancel first', async () => {
    const { page } = await scenario.open();
    await logIn(page, 'carol');
    await openSunrise(page);
    const more = page.locator('.seed-page button.more');
    await more.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('dialog', { name: 'Post by @alice' }).waitFor();
    // Round the three buttons and past both ends.
    for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
      await page.keyboard.press(key);
      expect(await inDialog(page)).toBe(true);
    }
    await page.keyboard.press('Escape');
    await page.locator('.sheet').waitFor({ state: 'detached' });
    expect(await more.evaluate((button) => button === document.activeElement)).toBe(true);

    await page.keyboard.press('Enter');
    await page.locator('.sheet').getByRole('button', { name: 'Block @alice' }).click();
    const confirm = page.getByRole('dialog', { name: 'Block @alice?' });
    await confirm.waitFor();
    expect(await activeText(page)).toBe('Cancel');
    await page.keyboard.press('Enter');
    await confirm.waitFor({ state: 'detached' });
    expect(await more.evaluate((button) => button === document.activeElement)).toBe(true);
    expect(await page.locator('.seed-page h1.title').textContent()).toBe('Sunrise');
  });
});

describe('the keyboard', () => {
  const route = (page: Page) => routeShown(page).getAttribute('data-route');
  const focusedCard = (page: Page) => page.evaluate(() => [...document.querySelectorAll('.centre article.card')].indexOf(document.activeElement!));

  it('steps through cards, opens and leaves posts, and keeps its hands off fields', async () => {
    const { page } = await scenario.open();
    await logIn(page, 'carol');
    await page.locator('article.card').nth(2).waitFor();
    for (const [key, index] of [['j', 0], ['j', 1], ['j', 2], ['k', 1]] as const) {
      await page.keyboard.press(key);
      expect(await focusedCard(page)).toBe(index);
    }
    const title = await page.locator('.centre article.card').nth(1).locator('h3, .text').first().textContent();
    await page.keyboard.press('Enter');
    await expect.poll(() => route(page)).toBe('seed');
    await expect.poll(() => page.locator('.seed-page').textContent()).toContain(title);

    // Ctrl+Enter sends the reply; the letters typed before it are the field's, not shortcuts.
    const reply = page.getByPlaceholder('Post your reply');
    await reply.fill('');
    await reply.pressSequentially('nice j/k?');
    await reply.press('Control+Enter');
    await page.locator('.seed-page .comment', { hasText: 'nice j/k?' }).waitFor();
    expect(await route(page)).toBe('seed');

    await page.locator('.seed-page h1, .seed-page .text').first().click();
    await page.keyboard.press('Escape');
    await expect.poll(() => route(page)).toBe('feed');

    await page.keyboard.press('/');
    await expect.poll(() => page.evaluate(() => document.activeElement?.matches('.searchrow input'))).toBe(true);
    await page.keyboard.type('n?');
    expect(await page.locator('.searchrow input').inputValue()).toBe('n?');
    await page.locator('.centre .pagehead').click({ position: { x: 5, y: 5 } });

    await page.keyboard.press('?');
    const list = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
    await list.waitFor();
    expect(await list.textContent()).toContain('Ctrl+Enter');
    // Escape closes the list and nothing else: the route stays.
    await page.keyboard.press('Escape');
    await list.waitFor({ state: 'detached' });
    expect(await route(page)).toBe('feed');

    await page.keyboard.press('n');
    await expect.poll(() => route(page)).toBe('post');
    await page.locator('.centre').click({ position: { x: 5, y: 300 } });
    await page.keyboard.press('Alt+ArrowLeft');
    await expect.poll(() => route(page)).toBe('feed');
    await page.keyboard.press('Alt+ArrowRight');
    await expect.poll(() => route(page)).toBe('post');
  });

  it("reaches a card's author from the keyboard", async () => {
    const { page } = await scenario.open();
    await logIn(page, 'carol');
    const name = page.locator('.centre article.card .who .name').first();
    const owner = await name.textContent();
    await name.focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => page.locator('.profile-head').textContent()).toContain(owner);
  });
});

describe('zoom', () => {
  it('follows Ctrl+plus, Ctrl+minus and Ctrl+0, in fields too, and is there again after a restart', async () => {
    const { page } = await scenario.open();
    const zoom = () => page.evaluate(() => document.documentElement.style.zoom);
    const width = () => page.evaluate(() => document.querySelector('.centre')!.getBoundingClientRect().width);
    const before = await width();
    await page.keyboard.press('Control+=');
    await page.getByLabel('Username').focus();
    await page.keyboard.press('Control+=');
    expect(await zoom()).toBe('1.25');
    expect(await page.getByLabel('Username').inputValue()).toBe('');
    await page.reload();
    await page.locator('.screen[data-route]').waitFor();
    expect(await zoom()).toBe('1.25');
    expect(await width()).not.toBe(before);
    await page.keyboard.press('Control+-');
    expect(await zoom()).toBe('1.1');
    await page.keyboard.press('Control+0');
    expect(await zoom()).toBe('');
    await page.reload();
    await page.locator('.screen[data-route]').waitFor();
    expect(await zoom()).toBe('');
  });
});

describe('a node that stops answering', () => {
  it('is said once in a banner, asked again, and the view is drawn again when it answers', async () => {
    const { page } = await scenario.open();
    await logIn(page, 'carol');
    await page.locator('article.card').first().waitFor();
    const earners = page.locator('.right-rail').getByText('Top earners');
    await earners.waitFor();
    await routeShown(page).evaluate((screen) => screen.setAttribute('data-old', ''));
    const node = `${scenario.node.url}/**`;
    await page.route(node, (route) => route.abort('connectionrefused'));
    await page.locator('article.card button.iconbtn.like').first().click();
    const banner = page.getByRole('status').filter({ hasText: "Can't reach the node. Retrying…" });
    await banner.waitFor();
    expect(await page.locator('.offline-banner:not([hidden])').count()).toBe(1);
    // What was shown stays, and no panel claims the node lacks a feature.
    expect(await routeShown(page).getAttribute('data-old')).toBe('');
    expect(await page.locator('article.card').count()).toBeGreaterThan(0);
    await page.unroute(node);
    await banner.waitFor({ state: 'hidden' });
    await expect.poll(() => routeShown(page).getAttribute('data-old')).toBeNull();
    await page.locator('article.card').first().waitFor();
    expect(await page.locator('body').textContent()).not.toContain("aren't available from this node");
  });
});
