// The composer in the real application: the test build, driven by WebKitWebDriver, posts a text
// and then a photo picked through its (scripted) file dialog, whose page-made thumbnail reaches the
// test node; a post the node first refuses with 503 goes out on the next try. A batch of videos in
// a simulated OneDrive fetches the online-only one just before posting it and goes on past the one
// the cloud can't fetch.
import type { ChildProcess } from 'node:child_process';
import { copyFileSync, createWriteStream, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { APP_TEST_BUILD, ARTIFACTS, ROOT } from './paths';
import { startProcess, stopProcess } from './processes';
import { startTestNode, type TestNode } from './testnode';
import { Session, freePort, waitForDriver } from './webdriver';

const DRIVER = '/usr/bin/WebKitWebDriver';
const ready = existsSync(APP_TEST_BUILD) && existsSync(DRIVER) && Boolean(process.env.DISPLAY);
// A 2x2 PNG, enough for the page to decode, draw and encode as the thumbnail.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP438AARAwQCgAt7gX9iz9uhAAAAABJRU5ErkJggg==', 'base64');

describe.skipIf(!ready && !process.env.QAV_TESTS_REQUIRE_ALL)('the composer in the real application', { timeout: 180_000 }, () => {
  let node: TestNode;
  let driver: ChildProcess | undefined;
  let app: Session | undefined;
  let files = '';
  let base = '';

  beforeAll(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    files = mkdtempSync(join(tmpdir(), 'qav-e2e-composer-'));
    writeFileSync(join(files, 'sunset.png'), PNG);
    mkdirSync(join(files, 'OneDrive'));
    for (const name of ['beach.mp4', 'hills.mp4', 'lake.mp4']) copyFileSync(`${ROOT}testnode/demo/clip.mp4`, join(files, 'OneDrive', name));
    writeFileSync(join(files, 'cloud'), [
      `onedrive=${join(files, 'OneDrive')}`, 'running=yes', 'fetch_ms=1500',
      `online=${join(files, 'OneDrive', 'beach.mp4')}`, `online=${join(files, 'OneDrive', 'hills.mp4')}`,
      `fail=395:${join(files, 'OneDrive', 'hills.mp4')}`, ''].join('\n'));
    node = await startTestNode({ testHooks: true });
    const port = await freePort();
    driver = startProcess(DRIVER, [`--port=${port}`, '--host=127.0.0.1'],
      { env: { ...process.env, QAV_TEST_DIALOG_ANSWERS: join(files, 'answers'), QAV_TEST_CLOUD: join(files, 'cloud') } });
    const log = createWriteStream(`${ARTIFACTS}/app-composer.log`);
    driver.stdout?.pipe(log);
    driver.stderr?.pipe(log);
    base = `http://127.0.0.1:${port}`;
    await waitForDriver(base, () => driver?.exitCode === null);
  });

  afterAll(async () => {
    await app?.close().catch(() => {});
    await stopProcess(driver);
    await node?.stop();
    rmSync(files, { recursive: true, force: true });
  });

  async function logIn(session: Session, user: string): Promise<void> {
    await session.waitFor("return document.querySelector('#login-user') !== null", 'the login view');
    await session.type(await session.find('input[placeholder="or another node\'s address"]'), node.url);
    await session.click(await session.findByXPath("//main//button[normalize-space()='Use']"));
    await session.waitFor(`return document.querySelector('.status')?.textContent === 'Using node ${node.url}.'`, 'the node switch');
    await session.type(await session.find('#login-user'), user);
    await session.type(await session.find('#login-password'), 'composer password');
    await session.click(await session.findByXPath("//main//button[normalize-space()='Log in']"));
    await session.waitFor(`return document.body.textContent.includes('@${user}')`, 'the logged-in chrome');
  }

  const posted = (session: Session) =>
    session.waitFor<string>("return document.querySelector('.posted-head')?.textContent || document.querySelector('.result .danger')?.textContent", 'the post going out', 60_000);

  it('posts a text, then a photo whose thumbnail reaches the node', async () => {
    const user = 'composer_user';
    await node.register(user, 'composer password');
    app = await Session.start(base, { 'webkitgtk:browserOptions': { binary: APP_TEST_BUILD, args: [] } });
    await logIn(app, user);
    await app.click(await app.find('.left-rail .postbtn'));
    const text = await app.waitFor<string>("return document.querySelector('.composer textarea') && 'shown'", 'the composer');
    expect(text).toBe('shown');
    await app.type(await app.find('.composer textarea'), 'Hello from the composer');
    await app.click(await app.findByXPath("//button[contains(@class, 'post-button')]"));
    expect(await posted(app)).toBe('Posted!');

    writeFileSync(join(files, 'answers'), `${join(files, 'sunset.png')}\n`);
    await app.click(await app.findByXPath("//button[normalize-space()='⊕ Photo or video']"));
    await app.waitFor("return document.querySelector('.composer .attachment img')?.naturalWidth === 2", 'the photo preview');
    expect(await app.execute<string>("return document.querySelector('.composer input[type=text]').value")).toBe('sunset');
    writeFileSync(`${ARTIFACTS}/app-composer.png`, await app.screenshot());
    await app.click(await app.findByXPath("//button[contains(@class, 'post-button')]"));
    expect(await posted(app)).toBe('Posted!');

    const seeds = (await (await fetch(`${node.url}/users/${user}/seeds`)).json()) as { items: { title: string; thumb?: string }[] };
    const photo = seeds.items.find((seed) => seed.title === 'sunset');
    expect(photo?.thumb).toBeTruthy();
    expect(seeds.items.some((seed) => seed.title === 'Hello from the composer')).toBe(true);
  });

  it('tells how many tries a post took when the node first answered 503', async () => {
    // The session of the test above, still in the composer.
    await node.hook('fail', { path: '/seeds/upload', status: 503 });
    await app!.type(await app!.find('.composer textarea'), 'Second time lucky');
    await app!.click(await app!.findByXPath("//button[contains(@class, 'post-button')]"));
    expect(await posted(app!)).toBe('Posted (after 2 tries).');
  });

  it('posts a batch, fetching an online-only video first and going on past one the cloud fails', async () => {
    await app!.click(await app!.findByXPath("//button[normalize-space()='Batch upload']"));
    const folder = join(files, 'OneDrive');
    writeFileSync(join(files, 'answers'), `${['beach.mp4', 'hills.mp4', 'lake.mp4'].map((name) => join(folder, name)).join('|')}\n`);
    await app!.click(await app!.findByXPath("//button[normalize-space()='Add videos']"));
    await app!.waitFor("return document.querySelectorAll('.batch-row').length === 3", 'the three rows');
    await app!.click(await app!.findByXPath("//button[normalize-space()='Post 3 videos']"));
    await app!.waitFor("return document.body.textContent.includes('Downloading from OneDrive')", 'the OneDrive fetch');
    writeFileSync(`${ARTIFACTS}/app-batch.png`, await app!.screenshot());
    const line = await app!.waitFor<string>("const t = document.querySelector('.batch-line')?.textContent; return t && t.includes('posted') && t", 'the run\'s end', 60_000);
    expect(line).toBe('2 posted, 1 failed. Press Post again to retry the ones that failed.');
    const statuses = await app!.execute<string[]>("return [...document.querySelectorAll('.batch-row .status')].map((s) => s.textContent)");
    expect(statuses[0]).toBe('Posted · View');
    expect(statuses[1]).toMatch(/^OneDrive \(or your cloud storage app\) couldn't download this file/);
    expect(statuses[2]).toBe('Posted · View');
  });
});
