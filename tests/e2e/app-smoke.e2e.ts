// The real application: the test build of the executable, driven by WebKitWebDriver under a virtual
// display, shows its embedded login view, logs in against a local test node through the shell's
// HTTP proxy, and on the next start finds the login again in the credential store (or, with "Stay
// logged in" unticked, shows the login view again); its home feed and a seed page play the demo
// node's video, and a seed's zip is saved through the save dialog (scripted by
// QAV_TEST_DIALOG_ANSWERS) or cancelled.
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DRIVER, startAppDriver, type AppDriver } from './app-driver';
import { APP_TEST_BUILD, ARTIFACTS } from './paths';
import { startTestNode, type TestNode } from './testnode';
import type { Session } from './webdriver';

// Outside tests/e2e/run (which provides all of this) the test skips when something is missing.
const ready = existsSync(APP_TEST_BUILD) && existsSync(DRIVER) && Boolean(process.env.DISPLAY);

describe.skipIf(!ready && !process.env.QAV_TESTS_REQUIRE_ALL)('the real application', { timeout: 120_000 }, () => {
  let node: TestNode;
  let driver: AppDriver | undefined;
  const sessions = new Set<Session>();
  // Where the application's save dialogs answer from, and where they save.
  const downloads = mkdtempSync(join(tmpdir(), 'qav-e2e-downloads-'));
  const answers = join(downloads, 'dialog-answers');

  beforeAll(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    node = await startTestNode({ demo: true, testHooks: true });
    writeFileSync(answers, '');
    driver = await startAppDriver('app-smoke', { QAV_TEST_DIALOG_ANSWERS: answers });
  });

  afterAll(async () => {
    for (const session of sessions) await session.close().catch(() => {});
    await driver?.stop();
    await node?.stop();
    rmSync(downloads, { recursive: true, force: true });
  });

  async function startApp(): Promise<Session> {
    const session = await driver!.start();
    sessions.add(session);
    return session;
  }

  async function quit(session: Session): Promise<void> {
    sessions.delete(session);
    await session.close();
  }

  const routeShown = (session: Session) =>
    session.execute<string | null>("return document.querySelector('.centre > .screen')?.dataset.route ?? null");

  it('logs in from its embedded login view and keeps the login for the next start', async () => {
    const user = 'smoke_user';
    await node.register(user, 'smoke password');

    let app = await startApp();
    expect(await app.waitFor<string>("return document.querySelector('#login-user') && location.href", 'the login view'))
      .toMatch(/^qav:\/\/app\//);
    const nodeField = await app.find('input[placeholder="or another node\'s address"]');
    await app.type(nodeField, node.url);
    await app.click(await app.findByXPath("//main//button[normalize-space()='Use']"));
    await app.waitFor(`return document.querySelector('.status')?.textContent === 'Using node ${node.url}.'`, 'the node switch');
    await app.type(await app.find('#login-user'), user);
    await app.type(await app.find('#login-password'), 'smoke password');
    await app.click(await app.findByXPath("//main//button[normalize-space()='Log in']"));
    const account = await app.waitFor<string>(
      "return document.querySelector('.left-rail .account, .topbar')?.textContent.includes('@smoke_user') && document.querySelector('#toast')?.textContent",
      'the logged-in chrome');
    expect(account).toBe(`Welcome back, ${user}.`);
    expect(await routeShown(app)).toBe('feed');
    writeFileSync(`${ARTIFACTS}/app-logged-in.png`, await app.screenshot());
    await quit(app);

    app = await startApp();
    await app.waitFor("return document.querySelector('.centre > .screen') !== null", 'the first route');
    await app.waitFor("return document.body.textContent.includes('@smoke_user')", 'the restored login');
    expect(await routeShown(app)).toBe('feed');
    writeFileSync(`${ARTIFACTS}/app-restored.png`, await app.screenshot());
    await quit(app);
  });

  it('shows the home feed and plays a video of a card, then on its page once its controls came', async () => {
    // The login of the test above is restored from the credential store.
    const app = await startApp();
    try {
      const overlay = "//article[.//h3[normalize-space()='Test pattern']]//button[contains(@class, 'overlay')]";
      const find = `document.evaluate("${overlay}", document, null, 9, null).singleNodeValue`;
      await app.waitFor(`return ${find} !== null`, 'the video card');
      // Cards far from the view are not laid out until they come near it, and cards above may
      // still grow as their media arrives: scroll as a reader would, until the button holds still.
      for (let attempt = 1; ; attempt += 1) {
        await app.execute(`${find}.scrollIntoView({ block: 'center' })`);
        await app.nextFrames();
        try {
          await app.click(await app.findByXPath(overlay));
          break;
        } catch (error) {
          if (attempt === 5 || !String(error).includes('not interactable')) throw error;
        }
      }
      const played = await app.waitFor<number | string>(`
        const video = document.querySelector('article.card video');
        if (video?.error) return 'MediaError ' + video.error.code;
        return video && video.currentTime > 0.5 && video.currentTime;`, 'the video playing');
      expect(played).toBeTypeOf('number');
      writeFileSync(`${ARTIFACTS}/app-video.png`, await app.screenshot());

      // WebKit shows the loaded first frame before playing, and the built-in controls come with it.
      await app.execute("[...document.querySelectorAll('article.card h3')].find((h) => h.textContent.trim() === 'Test pattern').click()");
      await app.waitFor(`const video = document.querySelector('.seed-page video');
        return video?.controls && !document.querySelector('.seed-page .overlay')`, 'the seed page video with its controls');
      // The comments, asked for once the video started, come too.
      await app.waitFor("return document.querySelector('.seed-page .comments .comment, .seed-page .comments .none') !== null", 'the comments');
      await app.execute("document.querySelector('.seed-page video').play()");
      const onPage = await app.waitFor<number | string>(`
        const video = document.querySelector('.seed-page video');
        if (video.error) return 'MediaError ' + video.error.code;
        return video.currentTime > 0.5 && video.currentTime;`, 'the seed page video playing');
      expect(onPage).toBeTypeOf('number');
    } finally {
      await quit(app);
    }
  });

  it("saves a seed's zip through the save dialog with its progress, and a cancelled download leaves no file", async () => {
    const app = await startApp();
    try {
      const kit = (await (await fetch(`${node.url}/feed`)).json() as { items: { title: string; full: string }[] })
        .items.find((seed) => seed.title === 'Starter kit')!;
      const served = Buffer.from(await (await fetch(node.url + kit.full)).arrayBuffer());
      const title = "//article//h3[normalize-space()='Starter kit']";
      await app.waitFor(`return document.evaluate("${title}", document, null, 9, null).singleNodeValue !== null`, 'the zip card');
      await app.execute(`document.evaluate("${title}", document, null, 9, null).singleNodeValue.click()`);
      await app.waitFor("return document.querySelector('.seed-page .download button')?.textContent === 'Download'", 'the download block');
      const saved = join(downloads, 'starter-kit.zip');
      const cancelled = join(downloads, 'cancelled.zip');
      writeFileSync(answers, `${saved}\n${cancelled}\n`);
      const toast = (text: string) => `return document.querySelector('#toast')?.textContent === ${JSON.stringify(text)}`;
      // A slow body keeps the download under way long enough to see its progress, and to cancel it.
      const download = async (chunk: number, ms: number) => {
        await node.hook('slow-media', { chunk, ms });
        await app.execute("document.querySelector('.seed-page .download button').click()");
        await app.waitFor("return parseFloat(document.querySelector('.download-progress:not(.hidden) .progress > div')?.style.width) > 0",
          'the progress bar moving');
      };

      await download(64, 300);
      await app.waitFor(toast(`Saved to ${saved}`), 'the saved toast');
      expect(createHash('sha256').update(readFileSync(saved)).digest('hex')).toBe(createHash('sha256').update(served).digest('hex'));

      await download(16, 500);
      await app.execute("document.querySelector('.download-progress .btn.secondary').click()");
      await app.waitFor(toast('Download cancelled.'), 'the cancelled toast');
      expect(readdirSync(downloads).sort()).toEqual(['dialog-answers', 'starter-kit.zip']);
      writeFileSync(`${ARTIFACTS}/app-download.png`, await app.screenshot());
    } finally {
      await node.hook('slow-media', { ms: 0 });
      await quit(app);
    }
  });

  it('with "Stay logged in" unticked keeps the login for this run only, and remembers the box', async () => {
    const user = 'smoke_once';
    await node.register(user, 'smoke password');
    let app = await startApp();
    // The login kept by the test before is ended first, as a user would.
    const first = await app.waitFor<string>(
      "return document.querySelector('#login-user') ? 'login' : document.querySelector('.left-rail .account') && 'account'", 'the first route');
    if (first === 'account') {
      await app.execute("document.querySelector('.left-rail .account').click()");
      await app.click(await app.findByXPath("//div[contains(@class, 'sheet')]//button[starts-with(normalize-space(), 'Log out')]"));
      await app.waitFor("return document.querySelector('#login-user') !== null", 'the login view after logging out');
    }
    expect(await app.execute<boolean>("return document.querySelector('#login-stay').checked")).toBe(true);
    await app.click(await app.find('#login-stay'));
    await app.type(await app.find('#login-user'), user);
    await app.type(await app.find('#login-password'), 'smoke password');
    await app.click(await app.findByXPath("//main//button[normalize-space()='Log in']"));
    await app.waitFor(`return document.body.textContent.includes('@${user}')`, 'the logged-in chrome');
    await quit(app);

    app = await startApp();
    await app.waitFor("return document.querySelector('#login-user') !== null", 'the login view on the next start');
    expect(await app.execute<boolean>("return document.querySelector('#login-stay').checked")).toBe(false);
    expect(await app.execute<boolean>(`return document.body.textContent.includes('@${user}')`)).toBe(false);
    writeFileSync(`${ARTIFACTS}/app-not-kept.png`, await app.screenshot());
    await quit(app);
  });
});
