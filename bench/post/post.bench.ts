// See run: the measurements print as lines starting with "post:".
import { execFileSync, type ChildProcess } from 'node:child_process';
import { closeSync, copyFileSync, mkdtempSync, openSync, readdirSync, readFileSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import { logInToApp } from '../../tests/e2e/app-login';
import { APP_TEST_BUILD, ROOT } from '../../tests/e2e/paths';
import { startProcess, stopProcess } from '../../tests/e2e/processes';
import { startTestNode, type TestNode } from '../../tests/e2e/testnode';
import { Session, freePort, waitForDriver } from '../../tests/e2e/webdriver';

const MiB = 1024 * 1024;
const POST_GIB = Number(process.env.POST_GIB ?? 4);
const BATCH = Number(process.env.BATCH ?? 50);
const PASSWORD = 'bench password';
const report = (line: string) => console.log(`post: ${line}`);

let node: TestNode;
let driver: ChildProcess;
let app: Session;
let files = '';
let token = '';

beforeAll(async () => {
  files = mkdtempSync(join(tmpdir(), 'qav-post-bench-'));
  node = await startTestNode({});
  const port = await freePort();
  driver = startProcess('/usr/bin/WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'],
    { env: { ...process.env, QAV_TEST_DIALOG_ANSWERS: join(files, 'answers') } });
  const base = `http://127.0.0.1:${port}`;
  await waitForDriver(base, () => driver.exitCode === null);
  const registered = await fetch(`${node.url}/auth/register`, { method: 'POST', body: new URLSearchParams({ username: 'bench', password: PASSWORD }) });
  token = ((await registered.json()) as { token: string }).token;
  const capabilities = { 'webkitgtk:browserOptions': { binary: APP_TEST_BUILD, args: [] } };
  await buildMediaRegistry(await Session.start(base, capabilities));
  app = await Session.start(base, capabilities);
  await logInToApp(app, node.url, 'bench', PASSWORD);
});

afterAll(async () => {
  await app?.close().catch(() => {});
  await stopProcess(driver);
  await node?.stop();
  rmSync(files, { recursive: true, force: true });
});

// The media framework's plugin registry is built once on a machine and kept in the user's cache
// folder; the session's starts empty, which would charge that build (seconds) to the first video
// thumbnail. An earlier launch builds it, as one would have on the user's machine.
async function buildMediaRegistry(first: Session): Promise<void> {
  try {
    await first.waitFor("return document.readyState === 'complete'", 'the page');
    await first.executeAsync(`const done = arguments[0];
      if (typeof VideoDecoder === 'undefined') done(false);
      else VideoDecoder.isConfigSupported({ codec: 'avc1.42E01E' }).then(() => done(true), () => done(false));`);
  } finally {
    await first.close();
  }
}

// --- processes and memory ---------------------------------------------------------------------

function children(pid: number): number[] {
  return readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number).filter((child) => {
    try {
      return Number(readFileSync(`/proc/${child}/stat`, 'utf8').split(') ')[1]!.split(' ')[1]) === pid;
    } catch {
      return false;
    }
  });
}

const commandOf = (pid: number) => readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0] ?? '';

function rssKiB(pid: number): number {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmRSS:'));
  return Number(line?.split(/\s+/)[1] ?? 0);
}

// The web process may sit under a sandbox launcher rather than right under the host.
const descendants = (pid: number): number[] => children(pid).flatMap((child) => [child, ...descendants(child)]);

/** The host (the driver's child running the test build) and its web process. */
function appProcesses(): { host: number; web: number } {
  const host = children(driver.pid!).find((pid) => commandOf(pid).endsWith('/qav-test'));
  if (!host) throw new Error('the test build is not running under the driver');
  const web = descendants(host).find((pid) => commandOf(pid).endsWith('WebKitWebProcess'));
  if (!web) throw new Error('no web process under the host');
  return { host, web };
}

// Seconds of CPU the process has used (user and system; the kernel counts in 1/100 s).
function cpuSeconds(pid: number, thread?: string): number {
  const stat = thread ? `/proc/${pid}/task/${thread}/stat` : `/proc/${pid}/stat`;
  const fields = readFileSync(stat, 'utf8').split(') ')[1]!.split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// The process's threads by name (several may share one) with the CPU seconds each name has used.
function threadCpu(pid: number): Map<string, number> {
  const byName = new Map<string, number>();
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      const name = readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim();
      byName.set(name, (byName.get(name) ?? 0) + cpuSeconds(pid, task));
    } catch {
      // The thread ended meanwhile.
    }
  }
  return byName;
}

interface CpuUse {
  host: number;
  web: number;
  /** The web process's main thread, where the page runs. */
  page: number;
  /** The web process's threads that used the most, e.g. "WebCore: Scrol 3.1 s". */
  webThreads: string;
}

/** The CPU seconds the host and its web process use from now until the returned function is called. */
function watchCpu(): () => CpuUse {
  const { host, web } = appProcesses();
  const page = () => cpuSeconds(web, String(web));
  const start = { host: cpuSeconds(host), web: cpuSeconds(web), page: page(), threads: threadCpu(web) };
  return () => {
    const threads = [...threadCpu(web)].map(([name, seconds]) => [name, seconds - (start.threads.get(name) ?? 0)] as const)
      .filter(([, seconds]) => seconds >= 0.1).sort((a, b) => b[1] - a[1]).slice(0, 6);
    return {
      host: cpuSeconds(host) - start.host,
      web: cpuSeconds(web) - start.web,
      page: page() - start.page,
      webThreads: threads.map(([name, seconds]) => `${name} ${seconds.toFixed(1)} s`).join(', '),
    };
  };
}

/** Samples both processes' RSS every 200 ms until stopped; returns the peaks over the start. */
function watchMemory(): () => { host: number; web: number } {
  const { host, web } = appProcesses();
  const start = { host: rssKiB(host), web: rssKiB(web) };
  const peak = { ...start };
  const timer = setInterval(() => {
    peak.host = Math.max(peak.host, rssKiB(host));
    peak.web = Math.max(peak.web, rssKiB(web));
  }, 200);
  return () => {
    clearInterval(timer);
    return { host: (peak.host - start.host) / 1024, web: (peak.web - start.web) / 1024 };
  };
}

// --- the page's main thread --------------------------------------------------------------------

// A 10 ms timer in the page: whatever it runs late by is time the main thread was taken.
const START_PROBE = `window.__probe = { late: 0, start: performance.now(), last: performance.now() };
  window.__probe.timer = setInterval(() => { const p = window.__probe, now = performance.now(); p.late += Math.max(0, now - p.last - 10); p.last = now; }, 10);`;
const STOP_PROBE = 'const p = window.__probe; clearInterval(p.timer); return p.late / (performance.now() - p.start);';

// --- the two clients ---------------------------------------------------------------------------

function curlPost(file: string, title: string): number {
  const start = performance.now();
  const status = execFileSync('curl', ['-s', '-o', '/dev/null', '-w', '%{http_code}', '-H', `Authorization: Bearer ${token}`,
    '-H', 'Expect:', '-H', 'Accept: application/json', '-F', `title=${title}`, '-F', 'description=', '-F', 'tags=',
    '-F', `file=@${file};type=application/octet-stream`, `${node.url}/seeds/upload`], { encoding: 'utf8' });
  if (!/^20[01]$/.test(status)) throw new Error(`curl got HTTP ${status}`);
  return (performance.now() - start) / 1000;
}

async function openComposer(): Promise<void> {
  await app.click(await app.find('.left-rail .postbtn'));
  await app.waitFor("return document.querySelector('.composer textarea') !== null", 'the composer');
}

/** One post of the file from the composer: seconds from Post to "Posted!". */
async function appPost(file: string): Promise<{ seconds: number; busy: number; memory: { host: number; web: number }; cpu: CpuUse }> {
  await openComposer();
  writeFileSync(join(files, 'answers'), `${file}\n`);
  await app.click(await app.findByXPath("//button[starts-with(normalize-space(), '✧')]"));
  await app.waitFor("return document.querySelector('.composer .attached') !== null && !document.querySelector('.post-button').disabled", 'the attached file', 120_000);
  await app.execute(START_PROBE);
  const memory = watchMemory();
  const cpu = watchCpu();
  const start = performance.now();
  await app.click(await app.findByXPath("//button[contains(@class, 'post-button')]"));
  const head = await app.waitFor<string>("return document.querySelector('.posted-head')?.textContent || document.querySelector('.result .danger')?.textContent", 'the post', 3_600_000);
  const seconds = (performance.now() - start) / 1000;
  if (head !== 'Posted!') throw new Error(`the app's post ended with: ${head}`);
  const used = cpu();
  return { seconds, busy: await app.execute<number>(STOP_PROBE), memory: memory(), cpu: used };
}

const mbps = (bytes: number, seconds: number) => (bytes / seconds / 1e6).toFixed(1);
const mib = (value: number) => `${value.toFixed(1)} MiB`;

it('posts one large file', async () => {
  const file = join(files, 'large.bin');
  const bytes = POST_GIB * 1024 * MiB;
  execFileSync('sh', ['-c', `head -c ${bytes} /dev/urandom > '${file}' && cat '${file}' > /dev/null`]);
  // Two alternating rounds; the better of each side counts. The node writes every upload to disk:
  // sync first so no run pays for the previous one's writeback.
  let curl = Infinity;
  let ours: Awaited<ReturnType<typeof appPost>> | null = null;
  for (let round = 0; round < 2; round += 1) {
    execFileSync('sync');
    curl = Math.min(curl, curlPost(file, 'curl'));
    execFileSync('sync');
    const run = await appPost(file);
    if (!ours || run.seconds < ours.seconds) ours = run;
  }
  report(`${POST_GIB} GiB post: app ${ours!.seconds.toFixed(1)} s (${mbps(bytes, ours!.seconds)} MB/s), curl ${curl.toFixed(1)} s (${mbps(bytes, curl)} MB/s): ${(curl / ours!.seconds).toFixed(2)} × curl (goal ≥ 0.9)`);
  // The probe's lateness also counts the time the thread waited for a core on a loaded machine;
  // the thread's own CPU time does not.
  report(`${POST_GIB} GiB post: page main thread busy ${(ours!.busy * 100).toFixed(1)} % of the upload by a timer's lateness, ${(ours!.cpu.page / ours!.seconds * 100).toFixed(1)} % by its CPU time (goal ≤ 20 %)`);
  report(`${POST_GIB} GiB post: CPU used during it: host ${ours!.cpu.host.toFixed(1)} s, web process ${ours!.cpu.web.toFixed(1)} s (${ours!.cpu.webThreads})`);
  report(`${POST_GIB} GiB post: memory growth host ${mib(ours!.memory.host)}, web process ${mib(ours!.memory.web)} (goal ≤ 32 MiB each)`);
  rmSync(file);
});

/** The demo clip padded with a `free` box to the size: a real video every reader accepts. */
function paddedVideo(path: string, size: number): void {
  copyFileSync(`${ROOT}testnode/demo/clip.mp4`, path);
  const pad = size - readFileSync(path).length;
  const fd = openSync(path, 'a');
  const head = Buffer.alloc(8);
  head.writeUInt32BE(pad, 0);
  head.write('free', 4, 'latin1');
  writeSync(fd, head);
  const zeros = Buffer.alloc(MiB);
  for (let left = pad - 8; left > 0; left -= MiB) writeSync(fd, zeros, 0, Math.min(MiB, left));
  closeSync(fd);
}

const BATCH_LINE = "(document.querySelector('.batch-line')?.textContent ?? '')";

it(`posts a batch of ${BATCH} videos of 20 MiB`, async () => {
  const paths = Array.from({ length: BATCH }, (_, index) => join(files, `video-${String(index + 1).padStart(2, '0')}.mp4`));
  for (const path of paths) paddedVideo(path, 20 * MiB);
  execFileSync('sync');
  const curlStart = performance.now();
  for (const [index, path] of paths.entries()) curlPost(path, `curl ${index + 1}`);
  const curl = (performance.now() - curlStart) / 1000;

  await openComposer();
  await app.click(await app.findByXPath("//button[normalize-space()='Batch upload']"));
  writeFileSync(join(files, 'answers'), `${paths.join('|')}\n`);
  await app.click(await app.findByXPath("//button[normalize-space()='Add videos']"));
  await app.waitFor(`return document.querySelectorAll('.batch-row').length === ${BATCH}`, 'the rows', 120_000);
  const post = await app.findByXPath(`//button[normalize-space()='Post ${BATCH} videos']`);
  // As a user would: the list has settled and the button is in view before it is pressed. The
  // web view draws the window many times a second for a while after the list grows or the page
  // scrolls (the overlay scroll bar fading), which under software rendering would be charged to
  // the uploads.
  await app.scrollIntoView(post);
  execFileSync('sync');
  await new Promise((resolve) => setTimeout(resolve, 5000));
  const { web } = appProcesses();
  const before = rssKiB(web);
  const cpu = watchCpu();
  const start = performance.now();
  await app.click(post);
  const early = Math.min(10, BATCH - 1);
  // A row may pass quicker than a poll: any line past the early rows will do.
  await app.waitFor(`const line = ${BATCH_LINE}, posting = /^Posting (\\d+) of/.exec(line); return line !== '' && (!posting || Number(posting[1]) > ${early})`, 'the early rows', 600_000);
  const atEarly = rssKiB(web);
  const line = await app.waitFor<string>(`const t = ${BATCH_LINE}; return !t.startsWith('Posting') && t`, 'the run\'s end', 3_600_000);
  const seconds = (performance.now() - start) / 1000;
  const steps = await app.execute<Record<string, number>>(`const sums = {};
    for (const m of performance.getEntriesByType('measure')) if (m.name.startsWith('batch ')) sums[m.name.slice(6)] = (sums[m.name.slice(6)] ?? 0) + m.duration;
    return sums;`);
  const used = cpu();
  const atEnd = rssKiB(web);
  if (line !== `${BATCH} posted.`) throw new Error(`the batch ended with: ${line}`);
  report(`batch of ${BATCH} × 20 MiB: app ${seconds.toFixed(1)} s, curl loop ${curl.toFixed(1)} s: ${(curl / seconds).toFixed(2)} × curl (goal ≥ 0.8)`);
  const waited = Object.entries(steps).map(([step, ms]) => `${step} ${(ms / 1000).toFixed(1)} s`).join(', ');
  const between = seconds - Object.values(steps).reduce((sum, ms) => sum + ms / 1000, 0);
  report(`batch of ${BATCH}: the run waited on ${waited}; ${between.toFixed(1)} s went between these steps`);
  report(`batch of ${BATCH}: CPU used during it: host ${used.host.toFixed(1)} s, web process ${used.web.toFixed(1)} s (${used.webThreads})`);
  report(`batch of ${BATCH}: web process RSS ${mib(before / 1024)} before, ${mib(atEarly / 1024)} after ${early} videos, ${mib(atEnd / 1024)} after ${BATCH}`);
});
