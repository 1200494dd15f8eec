// See run: from starting the client with a saved login to its first feed card on the X display,
// against a bare WebKitGTK window showing a static copy of the same rendered feed. Prints lines
// starting with "first post:".
//
// "The first card drawn" is a screen region: the first card's author name, found in the feed
// rendered by the test build. The paint probe watches it and takes the moment it first looked as
// it does once the window has settled, for both programs alike. The parts come from the page's
// own start-up marks, read through the test build's driver in further starts.
import { execFile } from 'node:child_process';
import type { ChildProcess } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, it } from 'vitest';
import { logInToApp } from '../../tests/e2e/app-login';
import { APP_TEST_BUILD, PAGE_DIST, ROOT } from '../../tests/e2e/paths';
import { startProcess, stopProcess } from '../../tests/e2e/processes';
import { DEMO_PASSWORD, startTestNode, type TestNode } from '../../tests/e2e/testnode';
import { Session, freePort, waitForDriver } from '../../tests/e2e/webdriver';

const DRIVER = '/usr/bin/WebKitWebDriver';
const PROBE = `${ROOT}build/bench/bench_paint_probe`;
const RUNS = Number(process.env.RUNS ?? 5);
const report = (line: string) => console.log(`first post: ${line}`);
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const run = promisify(execFile);

/** The page's start-up marks, in the order they come. */
const MARKS = ['start: script', 'start: session', 'start: feed answer', 'start: feed cards', 'start: first card painted'];

let node: TestNode;
let driver: ChildProcess | undefined;
let base = '';
let staticCopy = '';

const startApp = () => Session.start(base, { 'webkitgtk:browserOptions': { binary: APP_TEST_BUILD, args: [] } });
const FIRST_NAME = 'article.card .who .name';

beforeAll(async () => {
  node = await startTestNode({ demo: true, noScanner: true });
  const port = await freePort();
  driver = startProcess(DRIVER, [`--port=${port}`, '--host=127.0.0.1']);
  base = `http://127.0.0.1:${port}`;
  await waitForDriver(base, () => driver?.exitCode === null);
});

afterAll(async () => {
  await stopProcess(driver);
  await node?.stop();
  if (staticCopy) rmSync(staticCopy, { recursive: true, force: true });
});

/** Logs in once (the login is kept), and returns the first card's name region and the rendered feed. */
async function seedLogin(): Promise<{ region: string; html: string }> {
  const session = await startApp();
  try {
    await logInToApp(session, node.url, 'bob', DEMO_PASSWORD);
    await session.waitFor(`return document.querySelector(${JSON.stringify(FIRST_NAME)}) !== null`, 'the first card');
    // Let the feed and its images settle: the copy is what a settled window shows.
    await new Promise((resolve) => setTimeout(resolve, 2000));
    await session.nextFrames();
    return await session.execute<{ region: string; html: string }>(`
      const r = document.querySelector(${JSON.stringify(FIRST_NAME)}).getBoundingClientRect();
      const region = [Math.floor(r.left), Math.floor(r.top), Math.ceil(r.width) + 1, Math.ceil(r.height) + 1].join(',');
      const copy = document.documentElement.cloneNode(true);
      copy.querySelectorAll('script, link[rel=modulepreload]').forEach((node) => node.remove());
      return { region, html: '<!doctype html>' + copy.outerHTML };`);
  } finally {
    await session.close().catch(() => {});
  }
}

/** The same markup and style sheet as a page without script, for the bare window. */
function writeStaticCopy(html: string): string {
  const folder = mkdtempSync(join(tmpdir(), 'qav-first-post-'));
  mkdirSync(join(folder, 'assets'));
  for (const name of readdirSync(join(PAGE_DIST, 'assets')).filter((file) => file.endsWith('.css')))
    copyFileSync(join(PAGE_DIST, 'assets', name), join(folder, 'assets', name));
  writeFileSync(join(folder, 'index.html'), html);
  return folder;
}

async function probe(region: string, program: string[]): Promise<number> {
  const { stdout } = await run(PROBE, ['--region', region, ...program]);
  const ms = Number(/region_ms=(-?\d+)/.exec(stdout)?.[1]);
  if (!(ms > 0)) throw new Error(`the probe did not see the first card: ${stdout.trim()}`);
  return ms;
}

/** One start of the test build under the driver: when each mark came, in ms from the request to start it. */
async function marks(): Promise<Record<string, number>> {
  const requested = Date.now();
  const session = await startApp();
  try {
    await session.waitFor(`return performance.getEntriesByName(${JSON.stringify(MARKS.at(-1))}).length > 0`, 'the first card painted');
    const { origin, times } = await session.execute<{ origin: number; times: Record<string, number> }>(`
      return { origin: performance.timeOrigin,
               times: Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime])) };`);
    return Object.fromEntries([['page load', origin - requested], ...MARKS.map((name) => [name, origin - requested + times[name]!])]);
  } finally {
    await session.close().catch(() => {});
  }
}

it('times the first post on screen against a bare window showing the same feed', async () => {
  const { region, html } = await seedLogin();
  staticCopy = writeStaticCopy(html);
  const app: number[] = [];
  const bare: number[] = [];
  for (let round = 0; round < RUNS; round += 1) {
    const order = round % 2 === 0 ? ['app', 'bare'] : ['bare', 'app'];
    for (const side of order) {
      if (side === 'app') app.push(await probe(region, [`${ROOT}build/qav`]));
      else bare.push(await probe(region, [`${ROOT}build/bench/bench_bare_window`, staticCopy]));
    }
  }
  const [a, b] = [median(app), median(bare)];
  report(`start to the first card drawn (median of ${RUNS}): qav ${a} ms, bare window with the static feed ${b} ms, `
    + `ratio ${(a / b).toFixed(2)} (goal at most 1.3)`);
  report(`all: qav ${app.join(' ')} | bare ${bare.join(' ')}`);

  const runs: Record<string, number>[] = [];
  for (let round = 0; round < RUNS; round += 1) runs.push(await marks());
  const at = (name: string) => median(runs.map((times) => times[name]!));
  const steps = ['page load', ...MARKS];
  const labels = ['start of the host and web process, to the page\'s navigation', 'page script (style sheet, parse, run)',
    'session restore', 'feed request', 'first cards built', 'first card painted'];
  const parts = steps.map((name, index) => `${labels[index]} ${(at(name) - (index === 0 ? 0 : at(steps[index - 1]!))).toFixed(0)}`);
  report(`parts (test build under the driver, median of ${RUNS}, ms): ${parts.join(', ')}; total ${at(steps.at(-1)!).toFixed(0)}`);
});
