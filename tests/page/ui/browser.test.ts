// The helpers and the style sheet in a real Chromium: what only a real layout and real timers show.
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { createServer, type ViteDevServer } from 'vite';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

const CHROMIUM = '/usr/bin/chromium';
const ROOT = fileURLToPath(new URL('../../..', import.meta.url));

interface Helpers {
  showToast(message: string, isError?: boolean): void;
  openSheet(build: (close: (value?: unknown) => void) => unknown): Promise<unknown>;
  confirmSheet(title: string, message: string, okLabel?: string, danger?: boolean): Promise<boolean>;
  el(spec: string, ...rest: unknown[]): HTMLElement;
}
declare global {
  interface Window {
    helpers: Helpers;
    answers: unknown[];
  }
}

describe.skipIf(!existsSync(CHROMIUM) && !process.env.QAV_TESTS_REQUIRE_ALL)('page helpers in Chromium', { timeout: 60_000 }, () => {
  let server: ViteDevServer;
  let browser: Browser;
  let page: Page;
  let url = '';

  beforeAll(async () => {
    server = await createServer({
      configFile: false, root: ROOT, logLevel: 'silent', server: { host: '127.0.0.1', port: 0, strictPort: false },
    });
    await server.listen();
    url = `${server.resolvedUrls?.local[0] ?? ''}tests/page/ui/fixtures/helpers.html`;
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
    });
  }, 60_000);

  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });

  beforeEach(async () => {
    page = await browser.newPage({ viewport: { width: 1300, height: 800 } });
    await page.clock.install({ time: new Date('2026-01-01T00:00:00Z') });
    await page.goto(url);
    await page.waitForSelector('body[data-ready="yes"]');
    // From here on the page's time moves only when a test moves it.
    await page.clock.pauseAt(new Date('2026-01-01T01:00:00Z'));
    await page.evaluate(() => { window.answers = []; });
  });

  it('a second toast replaces the first and restarts its time: 5 s for an error, 3 s otherwise', async () => {
    await page.evaluate(() => window.helpers.showToast('first'));
    await page.clock.runFor(2000);
    await page.evaluate(() => window.helpers.showToast('second', true));
    const toast = page.locator('#toast');
    expect(await toast.textContent()).toBe('second');
    expect(await toast.evaluate((e) => getComputedStyle(e).backgroundColor)).toBe('rgb(200, 16, 28)');
    await page.clock.runFor(4900);
    expect(await toast.evaluate((e) => e.classList.contains('show'))).toBe(true);
    await page.clock.runFor(200);
    expect(await toast.evaluate((e) => e.classList.contains('show'))).toBe(false);
    expect(await page.locator('#toast').count()).toBe(1);
    expect(await toast.evaluate((e) => getComputedStyle(e).pointerEvents)).toBe('none');

    await page.evaluate(() => window.helpers.showToast('third'));
    expect(await toast.evaluate((e) => getComputedStyle(e).backgroundColor)).toBe('rgb(59, 76, 202)');
    await page.clock.runFor(2900);
    expect(await toast.evaluate((e) => e.classList.contains('show'))).toBe(true);
    await page.clock.runFor(200);
    expect(await toast.evaluate((e) => e.classList.contains('show'))).toBe(false);
  });

  it('Escape closes every stacked sheet; a click on the backdrop closes only its own', async () => {
    await page.evaluate(() => {
      for (const name of ['one', 'two']) {
        void window.helpers.openSheet(() => window.helpers.el('p', name)).then((v) => window.answers.push([name, v ?? null]));
      }
    });
    expect(await page.locator('.sheet').count()).toBe(2);
    await page.mouse.click(5, 5);
    expect(await page.locator('.sheet').count()).toBe(1);
    await page.evaluate(() => void window.helpers.openSheet(() => window.helpers.el('p', 'three')).then(() => window.answers.push('three')));
    await page.keyboard.press('Escape');
    expect(await page.locator('.sheet').count()).toBe(0);
    expect(await page.evaluate(() => window.answers)).toEqual([['two', null], ['one', null], 'three']);
  });

  it('confirmSheet answers true only for its OK button', async () => {
    const ask = () => page.evaluate(() => void window.helpers.confirmSheet('Log out?', 'You can log in again.', 'Log out', true)
      .then((answer) => window.answers.push(answer)));
    await ask();
    expect(await page.locator('.sheet h3').textContent()).toBe('Log out?');
    expect(await page.locator('.sheet .btns button').evaluateAll((b) => b.map((x) => [x.textContent, x.className])))
      .toEqual([['Log out', 'btn block danger'], ['Cancel', 'btn secondary block']]);
    await page.getByRole('button', { name: 'Log out' }).click();
    await ask();
    await page.getByRole('button', { name: 'Cancel' }).click();
    await ask();
    await page.keyboard.press('Escape');
    await ask();
    await page.mouse.click(5, 5);
    expect(await page.evaluate(() => window.answers)).toEqual([true, false, false, false]);
  });

  it.each([
    [400, { topbar: true, bottombar: true, left: false, right: false }],
    [1100, { topbar: false, bottombar: false, left: true, right: false }],
    [1300, { topbar: false, bottombar: false, left: true, right: true }],
  ])('at %s px wide the frame shows %j', async (width, expected) => {
    await page.setViewportSize({ width, height: 800 });
    const shown = async (selector: string) => page.locator(selector).isVisible();
    expect({
      topbar: await shown('.topbar'), bottombar: await shown('.bottombar'), left: await shown('.left-rail'), right: await shown('.right-rail'),
    }).toEqual(expected);
    const centre = await page.locator('.centre').boundingBox();
    expect(centre?.width).toBe(Math.min(600, width));
    expect(await page.locator('p.hidden').isVisible()).toBe(false);
    expect(await page.evaluate(() => document.scrollingElement!.scrollHeight <= window.innerHeight)).toBe(true);
    if (process.env.QAV_SCREENSHOTS) await page.screenshot({ path: `${process.env.QAV_SCREENSHOTS}/frame-${width}.png` });
  });
});
