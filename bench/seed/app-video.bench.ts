// See run-video: the time from opening a video seed's page in the real application to its first
// video frame, against a bare <video> with the same address in the same web view. Prints lines
// starting with "seed:".
import type { ChildProcess } from 'node:child_process';
import { afterAll, beforeAll, it } from 'vitest';
import { APP_TEST_BUILD } from '../../tests/e2e/paths';
import { startProcess, stopProcess } from '../../tests/e2e/processes';
import { DEMO_PASSWORD, startTestNode, type TestNode } from '../../tests/e2e/testnode';
import { Session, freePort, waitForDriver } from '../../tests/e2e/webdriver';

const DRIVER = '/usr/bin/WebKitWebDriver';
const TITLE = 'Test pattern';
const RUNS = Number(process.env.RUNS ?? 21);
const report = (line: string) => console.log(`seed: ${line}`);
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

let node: TestNode;
let driver: ChildProcess | undefined;
let app: Session | undefined;

beforeAll(async () => {
  node = await startTestNode({ demo: true, noScanner: true });
  const port = await freePort();
  driver = startProcess(DRIVER, [`--port=${port}`, '--host=127.0.0.1']);
  const base = `http://127.0.0.1:${port}`;
  await waitForDriver(base, () => driver?.exitCode === null);
  app = await Session.start(base, { 'webkitgtk:browserOptions': { binary: APP_TEST_BUILD, args: [] } });
});

afterAll(async () => {
  await app?.close().catch(() => {});
  await stopProcess(driver);
  await node?.stop();
});

interface Frame {
  ms: number;
  /** What marked the first frame: a video frame callback, or the first advance of currentTime. */
  how: string;
  src: string;
  /** On the seed page: the time until its video had its address. */
  addressMs?: number;
  /** When each media event first fired, in ms from the start. */
  events: Record<string, number>;
}

// In the page: calls done with the time from t0 to the video's first shown frame, and when its
// media events came. The frame's time is the one its callbacks are given, the same for every
// callback of that frame, so work that other callbacks (the page's own) do first is not counted.
// WebKitGTK builds without requestVideoFrameCallback fall back to the first timeupdate past zero.
const WATCH = `
const watch = (video, t0, done, addressMs) => {
  let finished = false;
  const events = {};
  for (const name of ['loadstart', 'loadedmetadata', 'loadeddata', 'canplay', 'play', 'playing']) {
    video.addEventListener(name, () => { events[name] ??= performance.now() - t0; }, { once: true });
  }
  const finish = (how, at = performance.now()) => {
    if (finished) return;
    finished = true;
    done({ ms: at - t0, how, src: video.currentSrc, addressMs, events });
  };
  if (typeof video.requestVideoFrameCallback === 'function') video.requestVideoFrameCallback((now) => finish('frame callback', now));
  else video.addEventListener('timeupdate', () => { if (video.currentTime > 0) finish('timeupdate'); });
  video.addEventListener('error', () => finish('MediaError ' + video.error?.code), { once: true });
};`;

/**
 * The seed opened from its feed card. The clock starts at the click, so the route, the page's
 * rendering and the wait for the address all count. The page's video does not start by itself:
 * here it is asked to play the moment it has its address, as a user pressing play at once would,
 * which is the moment a bare autoplaying video starts too.
 */
const OPEN_SEED = `${WATCH}
const [title, done] = arguments;
const heading = [...document.querySelectorAll('article.card h3')].find((h) => h.textContent.trim() === title);
const observer = new MutationObserver(() => {
  const video = document.querySelector('.seed-page video');
  if (!video?.getAttribute('src')) return;
  observer.disconnect();
  watch(video, t0, done, performance.now() - t0);
  video.play().catch(() => {});
});
observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['src'] });
const t0 = performance.now();
heading.click();`;

/** A bare muted autoplaying video with the same address, on top of the same page. */
const BARE_VIDEO = `${WATCH}
const [src, done] = arguments;
const video = document.createElement('video');
video.id = 'bare-video';
video.muted = true;
video.autoplay = true;
video.playsInline = true;
video.style.cssText = 'position: fixed; left: 0; top: 0; width: 640px; height: 360px; z-index: 1000';
const t0 = performance.now();
video.src = src;
document.body.append(video);
watch(video, t0, done);`;

const REMOVE_BARE = `const video = document.getElementById('bare-video');
video.pause(); video.removeAttribute('src'); video.load(); video.remove();`;

async function logIn(session: Session): Promise<void> {
  await session.waitFor("return document.querySelector('#login-user') !== null", 'the login view');
  await session.type(await session.find('input[placeholder="or another node\'s address"]'), node.url);
  await session.click(await session.findByXPath("//main//button[normalize-space()='Use']"));
  await session.waitFor(`return document.querySelector('.status')?.textContent === 'Using node ${node.url}.'`, 'the node switch');
  await session.type(await session.find('#login-user'), 'bob');
  await session.type(await session.find('#login-password'), DEMO_PASSWORD);
  await session.click(await session.findByXPath("//main//button[normalize-space()='Log in']"));
}

const cardShown = (session: Session) =>
  session.waitFor(`return [...document.querySelectorAll('article.card h3')].some((h) => h.textContent.trim() === ${JSON.stringify(TITLE)})`,
    'the video card');

async function seedPage(session: Session): Promise<Frame> {
  await cardShown(session);
  const frame = await session.executeAsync<Frame>(OPEN_SEED, [TITLE]);
  await session.execute("document.querySelector('.seed-page video').pause()");
  await session.execute("document.querySelector('button.logo').click()");
  return frame;
}

async function bareVideo(session: Session, src: string): Promise<Frame> {
  await cardShown(session);
  const frame = await session.executeAsync<Frame>(BARE_VIDEO, [src]);
  await session.execute(REMOVE_BARE);
  return frame;
}

it('times the first video frame of a seed page against a bare video', async () => {
  await logIn(app!);
  // An untimed first round: the address to compare with, and caches as warm for both sides.
  const { src, how } = await seedPage(app!);
  await bareVideo(app!, src);
  const page: number[] = [];
  const address: number[] = [];
  const bare: number[] = [];
  const steps: Record<string, Record<string, number[]>> = { page: {}, bare: {} };
  // Alternating which goes first evens out whatever the one before leaves warm.
  for (let run = 0; run < RUNS; run += 1) {
    const order = run % 2 === 0 ? ['page', 'bare'] : ['bare', 'page'];
    for (const side of order) {
      const frame = side === 'page' ? await seedPage(app!) : await bareVideo(app!, src);
      if (!Number.isFinite(frame.ms) || frame.how.startsWith('MediaError')) throw new Error(`${side}: ${frame.how}`);
      (side === 'page' ? page : bare).push(frame.ms);
      if (frame.addressMs !== undefined) address.push(frame.addressMs);
      for (const [name, ms] of Object.entries(frame.events)) (steps[side]![name] ??= []).push(ms);
    }
  }
  const [p, b] = [median(page), median(bare)];
  report(`first video frame (${how}, median of ${RUNS}): seed page ${p.toFixed(0)} ms `
    + `(its video has its address after ${median(address).toFixed(0)} ms), bare <video> ${b.toFixed(0)} ms (${(p / b).toFixed(2)} ×)`);
  for (const side of ['page', 'bare']) {
    const times = Object.entries(steps[side]!).map(([name, ms]) => [name, median(ms)] as const).sort((a, b) => a[1] - b[1]);
    report(`${side} steps (medians, ms): ${times.map(([name, ms]) => `${name} ${ms.toFixed(0)}`).join(', ')}`);
  }
  report(`all: page ${page.map((ms) => ms.toFixed(0)).join(' ')} | bare ${bare.map((ms) => ms.toFixed(0)).join(' ')}`);
});
