// Desktop conventions in the real application, where only the host can show them: the mouse's back
// and forward buttons (real X button presses through xdotool), the zoom keys in the real window and
// the zoom found again on the next start, and addresses in a post opened by the system's browser.
// The browser is a recording stand-in registered as the desktop's handler of web addresses (and of
// javascript: and text files, so that one let through would be recorded too).
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DRIVER, startAppDriver, type AppDriver } from './app-driver';
import { logInToApp } from './app-login';
import { APP_TEST_BUILD } from './paths';
import { startTestNode, type TestNode } from './testnode';
import type { Session } from './webdriver';

const XDOTOOL = '/usr/bin/xdotool';
const SQLITE = '/usr/bin/sqlite3';
const ready = existsSync(APP_TEST_BUILD) && existsSync(DRIVER) && existsSync(XDOTOOL) && existsSync(SQLITE) && Boolean(process.env.DISPLAY);
const USER = 'desktop_user';
const PASSWORD = 'desktop password';
const TEXT = 'Photos at https://example.org/sky?x=1 and not javascript:alert(1) nor file:///etc/passwd';

/** A stand-in browser: a desktop entry for web addresses that writes each address it is given to a file. */
function recordingBrowser(folder: string): { env: Record<string, string>; opened: () => string[] } {
  const share = join(folder, 'share');
  const config = join(folder, 'config');
  mkdirSync(join(share, 'applications'), { recursive: true });
  mkdirSync(config);
  const log = join(folder, 'opened');
  const script = join(folder, 'record-address');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  const types = ['x-scheme-handler/http', 'x-scheme-handler/https', 'x-scheme-handler/javascript', 'text/plain'];
  writeFileSync(join(share, 'applications', 'qav-recording-browser.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Recording browser', `Exec=${script} %u`, 'NoDisplay=true',
    `MimeType=${types.join(';')};`, ''].join('\n'));
  writeFileSync(join(config, 'mimeapps.list'), ['[Default Applications]', ...types.map((type) => `${type}=qav-recording-browser.desktop`), ''].join('\n'));
  return {
    env: {
      XDG_DATA_DIRS: `${share}:${process.env.XDG_DATA_DIRS || '/usr/local/share:/usr/share'}`,
      XDG_CONFIG_DIRS: `${config}:${process.env.XDG_CONFIG_DIRS || '/etc/xdg'}`,
    },
    opened: () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []),
  };
}

/** The zoom level in the web view's local storage on disk, as committed so far. */
function storedZoom(): string | null {
  const data = process.env.XDG_DATA_HOME || join(process.env.HOME ?? '', '.local/share');
  const file = join(data, 'net.qav.desktop', 'webview', 'localstorage', 'qav_app_0.localstorage');
  if (!existsSync(file)) return null;
  const hex = execFileSync(SQLITE, ['-readonly', file, "SELECT hex(value) FROM ItemTable WHERE key = 'qav.zoom.v1'"], { encoding: 'utf8' }).trim();
  return hex ? Buffer.from(hex, 'hex').toString('utf16le') : null;
}

describe.skipIf(!ready && !process.env.QAV_TESTS_REQUIRE_ALL)('desktop conventions in the real application', { timeout: 120_000 }, () => {
  let node: TestNode;
  let driver: AppDriver | undefined;
  let app: Session | undefined;
  let folder = '';
  let browser: ReturnType<typeof recordingBrowser>;

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), 'qav-e2e-desktop-'));
    browser = recordingBrowser(folder);
    node = await startTestNode({});
    await node.register(USER, PASSWORD);
    const { token } = (await (await fetch(`${node.url}/auth/login`, {
      method: 'POST', body: new URLSearchParams({ username: USER, password: PASSWORD }),
    })).json()) as { token: string };
    const form = new FormData();
    form.append('title', 'Links');
    form.append('file', new Blob([TEXT]), 'post.txt');
    const posted = await fetch(`${node.url}/seeds/upload`, { method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: form });
    expect(posted.status).toBe(200);

    driver = await startAppDriver('app-desktop', browser.env);
  });

  afterAll(async () => {
    await app?.close().catch(() => {});
    await driver?.stop();
    await node?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  const start = () => driver!.start();
  const route = () => app!.execute<string | null>("return document.querySelector('.centre > .screen')?.dataset.route ?? null");
  const waitForRoute = (name: string) =>
    app!.waitFor(`return document.querySelector('.centre > .screen')?.dataset.route === '${name}'`, `the ${name} view`);
  /** Real input through the X server, into the application's window under the pointer. */
  const xdotool = (...args: string[]) => execFileSync(XDOTOOL, args, { encoding: 'utf8' });
  /** The pointer over the window, and the keyboard's focus in it. */
  const pointInWindow = () => {
    const window = xdotool('search', '--onlyvisible', '--name', '^QAV$').trim().split('\n')[0]!;
    xdotool('windowfocus', '--sync', window);
    xdotool('mousemove', '--window', window, '600', '400');
  };
  const openPost = async () => {
    await app!.click(await app!.find('.left-rail [data-nav=home]'));
    await app!.waitFor("return [...document.querySelectorAll('article.card h3')].some((h) => h.textContent === 'Links')", 'the post');
    await app!.execute("[...document.querySelectorAll('article.card h3')].find((h) => h.textContent === 'Links').click()");
    await waitForRoute('seed');
  };

  it('goes back and forward with the mouse buttons', async () => {
    app = await start();
    await logInToApp(app, node.url, USER, PASSWORD);
    await openPost();
    pointInWindow();
    // X numbers the back and forward buttons 8 and 9.
    xdotool('click', '8');
    await waitForRoute('feed');
    xdotool('click', '9');
    await waitForRoute('seed');
  });

  it('zooms with the keys in the real window, and zooms the same after a restart', async () => {
    const zoom = () => app!.execute<string>('return document.documentElement.style.zoom');
    pointInWindow();
    xdotool('key', 'ctrl+minus');
    await app!.waitFor("return document.documentElement.style.zoom === '0.9'", 'one step out');
    // Ends on a level not stored before, so that the wait below cannot be met by an older write.
    xdotool('key', 'ctrl+plus', 'ctrl+plus', 'ctrl+plus');
    await app!.waitFor("return document.documentElement.style.zoom === '1.25'", 'three steps in');
    // WebKit writes local storage in batches, and the driver ends the application without a word:
    // a level not on disk yet would be lost with it. The restart is meant to find what was kept.
    await expect.poll(storedZoom, { timeout: 20_000 }).toBe('1.25');
    await app!.close();
    app = await start();
    await app.waitFor("return document.querySelector('.centre > .screen') !== null", 'the first route');
    expect(await zoom()).toBe('1.25');
    pointInWindow();
    xdotool('key', 'ctrl+0');
    await app.waitFor("return document.documentElement.style.zoom === ''", 'back to 100%');
  });

  it("opens a post's web address in the system's browser, and nothing else goes there", async () => {
    await openPost();
    const note = join(folder, 'note.txt');
    writeFileSync(note, 'a text file the desktop would open\n');
    const links = await app!.execute<string[]>("return [...document.querySelectorAll('.seed-page a.textlink')].map((a) => a.href)");
    expect(links).toEqual(['https://example.org/sky?x=1']);
    // Asked for directly, the native side refuses what is not a web address.
    const refused = await app!.executeAsync<string[]>(`
      const done = arguments[0];
      const ask = (url) => window.__QAV__.invoke('plugin:opener|open_url', { url }).then(() => 'opened ' + url, (error) => String(error));
      Promise.all(['javascript:alert(1)', ${JSON.stringify(`file://${note}`)}].map(ask)).then(done);`);
    expect(refused).toEqual([expect.stringContaining('Not allowed to open url'), expect.stringContaining('Not allowed to open url')]);
    await app!.click(await app!.find('.seed-page a.textlink'));
    await expect.poll(() => browser.opened(), { timeout: 20_000 }).toEqual(['https://example.org/sky?x=1']);
    expect(await route()).toBe('seed');
  });
});
