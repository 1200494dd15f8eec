// See run: the measurements print as lines starting with "feed:".
import type { Browser, Page } from 'playwright-core';
import { chromium } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';
import { CHROMIUM_ARGS, openApp } from '../../tests/e2e/browser';
import { CHROMIUM, PAGE_DIST } from '../../tests/e2e/paths';
import { serveStatic, type Site } from '../../tests/e2e/static-server';
import { DEMO_PASSWORD, startTestNode, type TestNode } from '../../tests/e2e/testnode';

const RUNS = Number(process.env.RUNS ?? 5);
let node: TestNode;
let site: Site;
let browser: Browser;

const report = (line: string) => console.log(`feed: ${line}`);
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

beforeAll(async () => {
  [node, site, browser] = await Promise.all([
    startTestNode({ demo: true, testHooks: true }),
    serveStatic(PAGE_DIST),
    chromium.launch({ executablePath: CHROMIUM, args: [...CHROMIUM_ARGS, '--js-flags=--expose-gc', '--enable-precise-memory-info'] }),
  ]);
});

afterAll(async () => {
  await browser?.close();
  await Promise.all([node?.stop(), site?.stop()]);
});

async function logIn(user: string, password: string): Promise<Page> {
  const { page } = await openApp(browser, site.url, { node: node.url });
  await page.getByLabel('Username').fill(user);
  await page.getByLabel('Password').fill(password);
  await page.getByLabel('Password').press('Enter');
  await page.locator('.centre .screen > .end, .centre .screen > .empty:not(:has-text("Loading"))').first().waitFor();
  return page;
}

async function token(user: string, password: string): Promise<string> {
  const answer = await fetch(`${node.url}/auth/login`, { method: 'POST', body: new URLSearchParams({ username: user, password }) });
  return ((await answer.json()) as { token: string }).token;
}

/** Milliseconds from a click on the left rail's item until the feed's footer shows. */
function timeFeed(page: Page, nav: string): Promise<number> {
  return page.evaluate((item) => new Promise<number>((resolve) => {
    const start = performance.now();
    (document.querySelector(`.left-rail [data-nav="${item}"]`) as HTMLElement).click();
    const check = () => {
      if (document.querySelector('.centre .screen > .end')) resolve(performance.now() - start);
      else requestAnimationFrame(check);
    };
    check();
  }), nav);
}

/** The same answer fetched, parsed and shown as one plain element per post, in the same page. */
function timePlain(page: Page, url: string, bearer: string): Promise<number> {
  return page.evaluate(async ([address, auth]) => {
    const start = performance.now();
    const answer = await fetch(address!, { headers: { Authorization: `Bearer ${auth}`, Accept: 'application/json' } });
    const { items } = JSON.parse(await answer.text()) as { items: Array<{ title: string; description: string }> };
    const box = document.createElement('div');
    for (const item of items) {
      const post = document.createElement('div');
      const title = document.createElement('h3');
      title.textContent = item.title;
      const text = document.createElement('div');
      text.textContent = item.description;
      post.append(title, text);
      box.appendChild(post);
    }
    document.querySelector('.centre')!.appendChild(box);
    void box.offsetHeight;
    await new Promise(requestAnimationFrame);
    const took = performance.now() - start;
    box.remove();
    return took;
  }, [url, bearer]);
}

it('measures the feed', async () => {
  for (const count of [100, 500]) {
    const user = `bench${count}`;
    await node.register(user, 'bench password');
    await node.hook('seeds', { username: user, count });
    const page = await logIn(user, 'bench password');
    const bearer = await token(user, 'bench password');
    const feed: number[] = [];
    const plain: number[] = [];
    for (let run = 0; run < RUNS; run += 1) {
      await timeFeed(page, 'home');
      feed.push(await timeFeed(page, 'profile'));
      plain.push(await timePlain(page, `${node.url}/seeds/mine`, bearer));
    }
    report(`${count} posts: footer after ${median(feed).toFixed(0)} ms, plain elements after ${median(plain).toFixed(0)} ms, ` +
      `ratio ${(median(feed) / median(plain)).toFixed(2)} (goal <= 3; median of ${RUNS})`);
    if (count === 500) {
      const redrawn = await page.evaluate(() => new Promise<number>((resolve) => {
        const touched = new Set<Element>();
        const observer = new MutationObserver((records) => {
          for (const record of records) {
            const card = (record.target as Element).closest?.('article.card');
            if (card) touched.add(card);
          }
        });
        observer.observe(document.querySelector('.centre')!, { subtree: true, childList: true, characterData: true, attributes: true });
        (document.querySelectorAll('.centre article.card .like')[250] as HTMLElement).click();
        setTimeout(() => {
          observer.disconnect();
          resolve(touched.size);
        }, 1500);
      }));
      report(`one like on a 500-card feed redrew ${redrawn} card(s)`);
    }
    await page.context().close();
  }
});

it('measures page memory over round trips feed -> seed -> back', async () => {
  const page = await logIn('carol', DEMO_PASSWORD);
  // The browser's own timeline of loaded resources grows with every request until it is full;
  // it is not the page's memory.
  const heap = () => page.evaluate(() => {
    performance.clearResourceTimings();
    (globalThis as unknown as { gc: () => void }).gc();
    return (performance as unknown as { memory: { usedJSHeapSize: number } }).memory.usedJSHeapSize;
  });
  const footer = page.locator('.centre .screen > .end');
  await footer.waitFor();
  // The first round trip loads what every later one shares (the seed view, the viewer module).
  const trip = async () => {
    await page.locator('.centre article.card h3').first().click();
    await page.locator('.centre .screen[data-route="seed"]').waitFor();
    await page.goBack();
    await footer.waitFor();
  };
  await trip();
  const first = await heap();
  for (let n = 0; n < 20; n += 1) await trip();
  const after = await heap();
  report(`JS heap after 20 round trips ${(after / 1048576).toFixed(1)} MiB against ${(first / 1048576).toFixed(1)} MiB after the first, ` +
    `ratio ${(after / first).toFixed(2)} (goal <= 1.1)`);
  await page.context().close();
});

it('counts the requests of one login', async () => {
  await node.hook('reset');
  const page = await logIn('alice', DEMO_PASSWORD);
  await page.locator('.right-rail .coins .gold:not(:text("…"))').waitFor();
  await page.waitForTimeout(3000);
  const { total, requests } = (await node.counters()) as { total: number; requests: Record<string, number> };
  const wallets = Object.entries(requests).filter(([path]) => /^GET \/wallets\/[^/]+$/.test(path));
  report(`one login sent ${total} requests; wallet balances asked ${wallets.reduce((sum, [, n]) => sum + n, 0)} time(s) for ${wallets.length} wallet(s): ` +
    Object.entries(requests).map(([path, n]) => `${path} ×${n}`).join(', '));
  await page.context().close();
});
