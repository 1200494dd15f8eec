// The composer in the real application: the test build, driven by WebKitWebDriver, posts a text
// and then a photo picked through its (scripted) file dialog, whose page-made thumbnail reaches the
// test node; a post the node first refuses with 503 goes out on the next try. A batch of videos in
// a simulated OneDrive fetches the online-only one just before posting it and goes on past the one
// the cloud can't fetch, and its page passes axe's check. With the node holding uploads back, an
// upload is cancelled part way (the node keeps nothing), one goes on while the user is elsewhere
// (the chrome's indicator shows it and leads back to it) and is shown again on return, and a batch
// is stopped after the video under way, then cancelled at once. Videos are judged before they go
// out, and an exclusive one gets its teaser.
import { appendFileSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, statSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DRIVER, startAppDriver, type AppDriver } from './app-driver';
import { logInToApp } from './app-login';
import { appViolations } from './axe';
import { APP_TEST_BUILD, ARTIFACTS, ROOT } from './paths';
import { startTestNode, type TestNode } from './testnode';
import type { Session } from './webdriver';

const ready = existsSync(APP_TEST_BUILD) && existsSync(DRIVER) && Boolean(process.env.DISPLAY);
// A 2x2 PNG, enough for the page to decode, draw and encode as the thumbnail.
const MiB = 1024 * 1024;
const GiB = 1024 * MiB;
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP438AARAwQCgAt7gX9iz9uhAAAAABJRU5ErkJggg==', 'base64');

describe.skipIf(!ready && !process.env.QAV_TESTS_REQUIRE_ALL)('the composer in the real application', { timeout: 180_000 }, () => {
  let node: TestNode;
  let driver: AppDriver | undefined;
  let app: Session | undefined;
  let files = '';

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
    // Big enough that the upload is still going when the test acts on it: the node holds every
    // upload back (a latency hook) before it reads the body, so the sender stalls on full buffers.
    writeFileSync(join(files, 'harbour.png'), Buffer.concat([PNG, Buffer.alloc(24 * MiB)]));
    mkdirSync(join(files, 'local'));
    node = await startTestNode({ testHooks: true });
    driver = await startAppDriver('app-composer', { QAV_TEST_DIALOG_ANSWERS: join(files, 'answers'), QAV_TEST_CLOUD: join(files, 'cloud') });
  });

  afterAll(async () => {
    await app?.close().catch(() => {});
    await driver?.stop();
    await node?.stop();
    rmSync(files, { recursive: true, force: true });
  });

  const logIn = (session: Session, user: string) => logInToApp(session, node.url, user, 'composer password');

  // What the composer shows while a post is under way, for a wait that fails.
  const composerState = `return {
    upload: document.querySelector('.composer .upload')?.hidden === false && document.querySelector('.composer .progress-text')?.textContent,
    result: document.querySelector('.composer .result')?.textContent, busy: document.querySelector('.post-button')?.disabled,
    toast: document.querySelector('#toast')?.textContent, route: document.querySelector('.centre .screen')?.dataset.route }`;
  const posted = (session: Session) =>
    session.waitFor<string>("return document.querySelector('.posted-head')?.textContent || document.querySelector('.result .danger')?.textContent",
      'the post going out', 60_000, composerState)
      .catch((error: Error) => { throw new Error(`${error.message}\nthe node's log:\n${node.log().split('\n').slice(-30).join('\n')}`); });

  it('posts a text, then a photo whose thumbnail reaches the node', async () => {
    const user = 'composer_user';
    await node.register(user, 'composer password');
    app = await driver!.start();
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
    // With nothing running, the run's own buttons (and whatever else the page hides) stay hidden.
    await app!.findByXPath("//button[normalize-space()='Add videos']");
    expect(await app!.execute<string[]>("return [...document.querySelectorAll('[hidden]')].filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.textContent)")).toEqual([]);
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
    // The page with its rows in all three states, and its run's outcome: nothing a screen reader or
    // a low-vision user would stumble over.
    expect(await appViolations(app!)).toEqual([]);
    // Their thumbnails were made in the page from the first frame: the test node makes none.
    const seeds = (await (await fetch(`${node.url}/users/composer_user/seeds`)).json()) as { items: { title: string; thumb?: string }[] };
    expect(seeds.items.filter((seed) => ['beach', 'lake'].includes(seed.title)).map((seed) => Boolean(seed.thumb))).toEqual([true, true]);
  });

  const titles = async (user: string) =>
    ((await (await fetch(`${node.url}/users/${user}/seeds`)).json()) as { items: { title: string }[] }).items.map((seed) => seed.title);
  const goTo = async (nav: string) => app!.click(await app!.find(`.left-rail [data-nav=${nav}]`));
  const openComposer = async () => {
    await app!.click(await app!.find('.left-rail .postbtn'));
    await app!.waitFor("return document.querySelector('.composer textarea') !== null", 'the composer');
  };
  // Bytes have gone out and the upload is not over: the progress line and its Cancel are shown.
  const midUpload = () => app!.waitFor<string>(
    "const box = document.querySelector('.composer .upload'); const text = box?.querySelector('.progress-text').textContent; return !!box && !box.hidden && /^Uploading [1-9]/.test(text) && text",
    'bytes going out', 30_000);
  const attachHarbour = async () => {
    writeFileSync(join(files, 'answers'), `${join(files, 'harbour.png')}\n`);
    await app!.click(await app!.findByXPath("//button[normalize-space()='⊕ Photo or video']"));
    await app!.waitFor("return document.querySelector('.composer .attachment img')?.naturalWidth === 2", 'the photo preview');
  };

  it('cancels an upload part way: the node keeps nothing and the composer says so', async () => {
    await goTo('home');
    await openComposer();
    await attachHarbour();
    await node.hook('latency', { path: '/seeds/upload', ms: 4000 });
    await app!.click(await app!.findByXPath("//button[contains(@class, 'post-button')]"));
    await midUpload();
    await app!.click(await app!.findByXPath("//button[normalize-space()='Cancel upload']"));
    expect(await app!.waitFor<string>("return document.querySelector('.composer .result')?.textContent", 'the cancel')).toBe('Upload cancelled.');
    expect(await app!.execute<boolean>("return document.querySelector('.composer .upload').hidden")).toBe(true);
    // The node only reads the body once the latency is over: give it that time to (not) store it.
    await new Promise((resolve) => setTimeout(resolve, 5000));
    expect(await titles('composer_user')).not.toContain('harbour');
  });

  it('keeps an upload going when the user leaves, shows it again on return and tells its end elsewhere', async () => {
    // The photo is still attached after the cancel above.
    await app!.waitFor("return document.querySelector('.composer .attachment img')?.naturalWidth === 2", 'the photo still attached');
    await node.hook('latency', { path: '/seeds/upload', ms: 12_000 });
    await app!.click(await app!.findByXPath("//button[contains(@class, 'post-button')]"));
    await midUpload();
    await goTo('explore');
    await app!.waitFor("return document.querySelector('.composer') === null", 'the composer left');
    // Elsewhere, the chrome shows how far the upload is and leads back to it.
    const indicator = await app!.waitFor<string>(
      "const b = document.querySelector('.upload-indicator'); return b && !b.hidden && b.getClientRects().length > 0 && b.textContent",
      'the upload indicator');
    expect(indicator).toMatch(/^Posting \d+% · about \S.* left$/);
    await app!.click(await app!.find('.upload-indicator'));
    await app!.waitFor("return document.querySelector('.composer textarea') !== null", 'the composer again');
    expect(await app!.execute<boolean>("return document.querySelector('.upload-indicator').hidden")).toBe(true);
    const line = await midUpload();
    expect(line).toMatch(/^Uploading \S+ \S*B of 24\.\d MB · \d+% · \S+ \S*B\/s · about \S.* left$/);
    expect(await app!.execute<boolean>("return !!document.evaluate(\"//button[normalize-space()='Cancel upload']\", document).iterateNext()")).toBe(true);
    expect(await app!.execute<boolean>("return document.querySelector('.post-button').disabled")).toBe(true);
    await goTo('home');
    const toast = await app!.waitFor<string>("const t = document.querySelector('#toast.show')?.textContent; return t && t.startsWith('Posted') && t", 'the toast', 30_000);
    expect(toast).toBe('Posted!');
    expect(await titles('composer_user')).toContain('harbour');
    await node.hook('latency', { path: '/seeds/upload', ms: 0 });
  });

  async function runLocalBatch(count: number, act: string): Promise<{ line: string; statuses: string[] }> {
    await app!.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Post ${count} video${count === 1 ? '' : 's'}' && !b.disabled)`, 'the batch ready');
    await app!.click(await app!.findByXPath(`//button[normalize-space()='Post ${count} video${count === 1 ? '' : 's'}']`));
    await app!.waitFor("return document.querySelector('.batch-line')?.textContent.startsWith('Posting 1 of')", 'the first upload');
    // The run's buttons are hidden until the page has drawn the run; a click on a hidden one goes nowhere.
    await app!.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent === '${act}' && b.offsetParent !== null && !b.disabled)`, `${act} shown`);
    await app!.click(await app!.findByXPath(`//button[normalize-space()='${act}' and not(@hidden)]`));
    const line = await app!.waitFor<string>("const t = document.querySelector('.batch-line')?.textContent; return t && !t.startsWith('Posting') && t", 'the run\'s end', 60_000);
    const statuses = await app!.execute<string[]>("return [...document.querySelectorAll('.batch-row .status')].map((s) => s.textContent)");
    return { line, statuses };
  }

  it('stops a batch after the video under way, then cancels the rest at once', async () => {
    const before = await titles('composer_user');
    await openComposer();
    await app!.click(await app!.findByXPath("//button[normalize-space()='Batch upload']"));
    await app!.click(await app!.findByXPath("//button[normalize-space()='Clear list']"));
    // Big enough that a cancel finds the upload still going (the node holds it back before reading).
    const videos = ['one.mp4', 'two.mp4', 'three.mp4'].map((name) => longVideo(join('local', name), 24 * MiB));
    writeFileSync(join(files, 'answers'), `${videos.join('|')}\n`);
    await app!.click(await app!.findByXPath("//button[normalize-space()='Add videos']"));
    await app!.waitFor("return document.querySelectorAll('.batch-row').length === 3", 'the three rows');
    await node.hook('latency', { path: '/seeds/upload', ms: 2000 });

    const stopped = await runLocalBatch(3, 'Stop after this one');
    expect(stopped.line).toBe('1 posted (stopped).');
    expect(stopped.statuses).toEqual(['Posted · View', 'Not posted (stopped)', 'Not posted (stopped)']);

    const cancelled = await runLocalBatch(2, 'Cancel now');
    expect(cancelled.line).toBe('0 posted, 1 failed (stopped). Press Post again to retry the ones that failed.');
    expect(cancelled.statuses.slice(1)).toEqual(['Upload cancelled.', 'Not posted (stopped)']);
    await node.hook('latency', { path: '/seeds/upload', ms: 0 });
    await new Promise((resolve) => setTimeout(resolve, 2500));
    expect((await titles('composer_user')).filter((title) => !before.includes(title))).toEqual(['one']);
  });

  // The demo clip followed by a `free` box (64-bit size) reaching the given size; sparse, so cheap.
  function longVideo(name: string, size: number): string {
    const path = join(files, name);
    copyFileSync(`${ROOT}testnode/demo/clip.mp4`, path);
    const head = Buffer.alloc(16);
    head.writeUInt32BE(1, 0);
    head.write('free', 4, 'latin1');
    head.writeBigUInt64BE(BigInt(size - statSync(path).size), 8);
    appendFileSync(path, head);
    truncateSync(path, size);
    return path;
  }

  const pickVideo = async (path: string) => {
    writeFileSync(join(files, 'answers'), `${path}\n`);
    await app!.click(await app!.findByXPath("//button[normalize-space()='⊕ Photo or video']"));
  };

  it('judges a video before it goes out, and posts an exclusive one with its teaser', async () => {
    await openComposer();
    const cases = [
      { size: 6 * GiB, note: /^Over 5 GB: QAV optimises it after it's posted, to about .* at the same \d+x\d+\./, postable: true },
      { size: 9 * GiB, note: /^Too big: .*Videos can be uploaded up to 8 GB/, postable: false },
    ];
    for (const { size, note, postable } of cases) {
      await pickVideo(longVideo(`long-${size}.mp4`, size));
      // The notes of the file attached before stay until this one is attached.
      const text = await app!.waitFor<string>(`return document.querySelector('.composer .attached')?.textContent.startsWith('long-${size}.mp4')
        && document.querySelector('.composer .attachment .notes')?.textContent`, `the verdict on ${size} bytes`);
      expect(text).toMatch(note);
      expect(await app!.execute<boolean>("return document.querySelector('.post-button').disabled")).toBe(!postable);
    }

    copyFileSync(`${ROOT}testnode/demo/clip.mp4`, join(files, 'members.mp4'));
    // The title the first pick filled in would stay: empty it so the next pick names the post.
    await app!.execute("const t = document.querySelector('.composer input[type=text]'); t.value = ''; t.dispatchEvent(new Event('input'))");
    await pickVideo(join(files, 'members.mp4'));
    await app!.waitFor("return document.querySelector('.composer input[type=text]').value === 'members' && !document.querySelector('.post-button').disabled", 'the small video attached');
    // The preview grows to the video's size once its header is read, moving what lies below it:
    // a click aimed before that lands where the box was.
    await app!.waitFor("return document.querySelector('.composer .preview video')?.readyState >= 1", 'the preview sized');
    await app!.click(await app!.find('.composer .exclusive label.gold input'));
    await app!.click(await app!.find('.composer .exclusive input[name=preview-length][value="10"]'));
    expect(await app!.execute<string>("return document.querySelector('.exclusive-note').textContent"))
      .toBe('A 10-second preview is public (share it). Only real QAV accounts can watch the full clip.');
    await app!.click(await app!.findByXPath("//button[contains(@class, 'post-button')]"));
    expect(await posted(app!)).toBe('Posted!');
    const seeds = (await (await fetch(`${node.url}/users/composer_user/seeds`)).json()) as { items: { title: string; exclusive: boolean; teaser?: string; teaser_seconds?: number }[] };
    const seed = seeds.items.find((item) => item.title === 'members');
    expect(seed).toMatchObject({ exclusive: true, teaser_seconds: 10 });
    expect(seed?.teaser).toBeTruthy();
  });
});
