// See run: the measurements print as lines starting with "seed:".
import { readdirSync } from 'node:fs';
import type { Browser, Page } from 'playwright-core';
import { chromium } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';
import { CHROMIUM_ARGS, openApp } from '../../tests/e2e/browser';
import { CHROMIUM, PAGE_DIST } from '../../tests/e2e/paths';
import { serveStatic, type Site } from '../../tests/e2e/static-server';
import { DEMO_PASSWORD, startTestNode, type TestNode } from '../../tests/e2e/testnode';

const VISITS = 10;
const TITLE = 'Behind the scenes';
let node: TestNode;
let site: Site;
let browser: Browser;

const RUNS = Number(process.env.RUNS ?? 3);
const report = (line: string) => console.log(`seed: ${line}`);
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const VIEWER = `/assets/${readdirSync(`${PAGE_DIST}/assets`).find((name) => /^viewer-.*\.js$/.test(name))}`;

beforeAll(async () => {
  [node, site, browser] = await Promise.all([
    startTestNode({ demo: true, testHooks: true, noScanner: true }),
    serveStatic(PAGE_DIST),
    chromium.launch({ executablePath: CHROMIUM, args: [...CHROMIUM_ARGS, '--js-flags=--expose-gc', '--enable-precise-memory-info'] }),
  ]);
});

afterAll(async () => {
  await browser?.close();
  await Promise.all([node?.stop(), site?.stop()]);
});

async function logIn(user: string): Promise<Page> {
  const { page } = await openApp(browser, site.url, { node: node.url });
  page.setDefaultTimeout(120_000);
  await page.getByLabel('Username').fill(user);
  await page.getByLabel('Password').fill(DEMO_PASSWORD);
  await page.getByLabel('Password').press('Enter');
  await page.locator('article.card').first().waitFor();
  return page;
}

/** Opens the seed from its card, plays its clip past the point where a view counts, goes back. */
async function visit(page: Page): Promise<void> {
  await page.locator('article.card h3', { hasText: TITLE }).first().dispatchEvent('click');
  const video = page.locator('.seed-page video');
  await page.waitForFunction(() => /&stream=1$/.test(document.querySelector('.seed-page video')?.getAttribute('src') ?? ''));
  await video.evaluate((v: HTMLVideoElement) => v.play());
  await page.waitForFunction(() => (document.querySelector('.seed-page video') as HTMLVideoElement | null)!.currentTime > 3.2);
  await page.locator('.left-rail').getByText('Home').dispatchEvent('click');
  await page.locator('article.card').first().waitFor();
}

async function requests(id: string): Promise<string> {
  const { requests: counts = {} } = (await node.counters()) as { requests?: Record<string, number> };
  return `${counts[`GET /seeds/${id}/play`] ?? 0} /play, ${counts[`POST /seeds/${id}/played`] ?? 0} /played`;
}

it('sends one /play and one /played for ten visits to one exclusive seed', async () => {
  const page = await logIn('bob');
  const id = (await page.locator('article.card', { hasText: TITLE }).first().getAttribute('data-id'))!;
  await node.hook('reset');
  await visit(page);
  const first = await requests(id);
  for (let n = 1; n < VISITS; n += 1) await visit(page);
  report(`${VISITS} visits to one exclusive seed: ${await requests(id)} (after the first visit: ${first})`);
  await page.context().close();
});

/** The node's address of a demo model's file. */
async function modelUrl(title: string): Promise<string> {
  const { seeds } = (await node.hook('models', { owner: 'alice' })) as { seeds: { id: string; title: string }[] };
  const id = seeds.find((seed) => seed.title === title)!.id;
  const seed = (await (await fetch(`${node.url}/seeds/${id}`)).json()) as { full: string };
  return node.url + seed.full;
}

/** Milliseconds until a 400 px WebGL canvas shows a clear colour, and until a 3D view shows the cube. */
function firstFrames(page: Page, viewer: string, cube: string): Promise<[number, number]> {
  return page.evaluate(async ([module, url]) => {
    // Vitest would rewrite a dynamic import written here; the page runs this one as it is.
    const load = new Function('url', 'return import(url)') as (url: string) => Promise<typeof import('../../page/viewer/index')>;
    const { ModelView } = await load(module);
    const host = document.createElement('div');
    host.style.cssText = 'position: fixed; left: 0; top: 0; width: 400px; height: 400px; z-index: 10';
    document.body.append(host);
    const synced = (gl: WebGLRenderingContext | WebGL2RenderingContext) => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    let start = performance.now();
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 400;
    host.append(canvas);
    const gl = canvas.getContext('webgl2')!;
    gl.clearColor(0, 0, 1, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    synced(gl);
    const bare = performance.now() - start;
    gl.getExtension('WEBGL_lose_context')?.loseContext();
    canvas.remove();
    start = performance.now();
    const view = new ModelView(host, { autoRotate: false });
    await view.load(url);
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    synced(view.renderer.getContext());
    const cubeMs = performance.now() - start;
    view.dispose();
    host.remove();
    return [bare, cubeMs] as [number, number];
  }, [viewer, cube] as const);
}

it('shows the demo cube\'s first frame, against a bare WebGL clear in the same page', async () => {
  const cube = `${node.url}${((await (await fetch(`${node.url}/feed`)).json()) as { items: { title: string; full: string }[] })
    .items.find((seed) => seed.title === 'Blue cube')!.full}`;
  const bare: number[] = [];
  const view: number[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    const { page, context } = await openApp(browser, site.url, { node: node.url });
    const [clear, cubeMs] = await firstFrames(page, VIEWER, cube);
    bare.push(clear);
    view.push(cubeMs);
    await context.close();
  }
  report(`first frame of the demo cube ${median(view).toFixed(0)} ms vs a bare WebGL clear ${median(bare).toFixed(1)} ms ` +
    `(${(median(view) / median(bare)).toFixed(0)} x; median of ${RUNS} fresh pages)`);
});

it('parses a 1.5-million-triangle model, against fetching the same file', async () => {
  const url = await modelUrl('1.5 million triangles');
  const { page, context } = await openApp(browser, site.url, { node: node.url });
  const [fetchMs, fileBytes, parseMs, parseBytes] = await page.evaluate(async ([module, address]) => {
    // Vitest would rewrite a dynamic import written here; the page runs this one as it is.
    const load = new Function('url', 'return import(url)') as (url: string) => Promise<typeof import('../../page/viewer/index')>;
    const { ModelView } = await load(module);
    const heap = () => {
      (globalThis as { gc?: () => void }).gc?.();
      return (performance as unknown as { memory: { usedJSHeapSize: number } }).memory.usedJSHeapSize;
    };
    const host = document.createElement('div');
    host.style.cssText = 'width: 400px; height: 400px';
    document.body.append(host);
    const view = new ModelView(host, { autoRotate: false });
    let start = performance.now();
    const bytes = new Uint8Array(await (await fetch(address)).arrayBuffer());
    const fetched = performance.now() - start;
    const afterFetch = heap();
    start = performance.now();
    await view.loadBytes(bytes);
    const parsed = performance.now() - start;
    const afterParse = heap();
    // Typed arrays live outside the JS heap: the geometry the view keeps is counted from its buffers.
    let buffers = 0;
    view.scene.traverse((node) => {
      const geometry = (node as { geometry?: { index: { array: ArrayBufferView } | null; attributes: Record<string, { array: ArrayBufferView }> } }).geometry;
      if (!geometry) return;
      for (const attribute of [geometry.index, ...Object.values(geometry.attributes)]) buffers += attribute?.array.byteLength ?? 0;
    });
    view.dispose();
    return [fetched, bytes.byteLength, parsed, afterParse - afterFetch + buffers];
  }, [VIEWER, url] as const);
  const mib = (bytes: number) => `${(bytes / 2 ** 20).toFixed(1)} MiB`;
  report(`1.5M-triangle model: parse ${parseMs.toFixed(0)} ms, ${mib(parseBytes)} kept (heap and geometry buffers) vs fetching it ` +
    `${fetchMs.toFixed(0)} ms, ${mib(fileBytes)} (${(parseMs / fetchMs).toFixed(1)} x the time, ${(parseBytes / fileBytes).toFixed(0)} x the memory)`);
  await context.close();
});

const WINDOW_MS = 1000;

/** Main-thread busy milliseconds of the page over the next ms (Chromium's TaskDuration). */
async function busyOver(page: Page, ms: number): Promise<number> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const task = async () => ((await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration')?.value ?? 0) * 1000;
  const before = await task();
  await page.waitForTimeout(ms);
  const busy = (await task()) - before;
  await cdp.detach();
  return busy;
}

it('scrolls past 50 model cards with at most four live views, and nothing drawn once they are away', async () => {
  const owner = 'modeller';
  await node.register(owner, DEMO_PASSWORD);
  await node.hook('models', { owner, copies: 13, cubes: true });
  const { page, context } = await openApp(browser, site.url, { node: node.url, height: 900 });
  page.setDefaultTimeout(120_000);
  await page.locator('.left-rail').getByText('Home').dispatchEvent('click');
  await page.locator('article.card', { hasText: `@${owner}` }).first().locator('.who .name').dispatchEvent('click');
  await page.waitForFunction(() => document.querySelector('.centre .screen > .end')?.textContent === '52 posts');
  await page.evaluate(() => {
    const seen = window as unknown as { mostLive: number };
    seen.mostLive = 0;
    const count = () => {
      seen.mostLive = Math.max(seen.mostLive, document.querySelectorAll('.centre canvas').length);
      requestAnimationFrame(count);
    };
    count();
  });
  const centre = page.locator('.centre');
  const toBottom = async () => {
    for (;;) {
      const done = await centre.evaluate((c) => {
        c.scrollBy(0, 400);
        return c.scrollTop + c.clientHeight >= c.scrollHeight - 2;
      });
      await page.waitForTimeout(400);
      if (done) return;
    }
  };
  await toBottom();
  await page.waitForFunction(() => document.querySelectorAll('.centre canvas').length > 0);
  const most = await page.evaluate(() => (window as unknown as { mostLive: number }).mostLive);

  // The last three models again, after the views were dropped: their files come from the page's cache.
  const last = await page.locator('article.card').evaluateAll((cards) => cards.slice(-3).map((card) => (card as HTMLElement).dataset.id!));
  await centre.evaluate((c) => c.scrollBy(0, -1200));
  await page.waitForTimeout(2500);
  await node.hook('reset');
  await toBottom();
  await page.waitForTimeout(2000);
  const { requests: counts = {} } = (await node.counters()) as { requests?: Record<string, number> };
  const downloads = Object.entries(counts)
    .filter(([key]) => key.startsWith('GET /media/') && last.some((id) => key.includes(id)) && key.endsWith('.glb'))
    .reduce((sum, [, n]) => sum + n, 0);

  // Four views scrolled away (they stay for 1.5 s) against the same page once they are gone.
  await page.waitForFunction(() => document.querySelectorAll('.centre canvas').length > 0);
  await centre.evaluate((c) => {
    const spacer = document.createElement('div');
    spacer.style.height = '3000px';
    c.querySelector('.screen')!.append(spacer);
    c.scrollTop = c.scrollHeight;
  });
  // The scroll's own layout settles first; the views are dropped 1.5 s after they left.
  await page.waitForTimeout(150);
  const away = await busyOver(page, WINDOW_MS);
  const stillLive = await page.evaluate(() => document.querySelectorAll('.centre canvas').length);
  await page.waitForFunction(() => document.querySelectorAll('.centre canvas').length === 0);
  await page.waitForTimeout(150);
  const idle = await busyOver(page, WINDOW_MS);
  report(`52 model cards: at most ${most} live WebGL views (goal 4); ${downloads} downloads of the last 3 models on a second pass ` +
    `(goal 0); main thread busy ${away.toFixed(0)} ms in ${WINDOW_MS} ms with ${stillLive} views scrolled away vs ${idle.toFixed(0)} ms ` +
    `once they are gone (${(away / Math.max(idle, 1)).toFixed(2)} x, goal 1.2)`);
  await context.close();
});
