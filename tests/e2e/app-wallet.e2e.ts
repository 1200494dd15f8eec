// The real application where the wallet and the profile use native commands, driven by
// WebKitWebDriver with scripted file dialogs: a backup exported through the save dialog is
// restored on a fresh device (its own data folder) into another account, and a profile photo is
// picked through the open dialog (a picture declaring too many pixels is refused first).
import type { ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { imagePixelSize } from '../../page/views/profile/image-size';
import { APP_TEST_BUILD, ARTIFACTS } from './paths';
import { startProcess, stopProcess } from './processes';
import { startTestNode, type TestNode } from './testnode';
import { Session, freePort, waitForDriver } from './webdriver';

const DRIVER = '/usr/bin/WebKitWebDriver';
const ready = existsSync(APP_TEST_BUILD) && existsSync(DRIVER) && Boolean(process.env.DISPLAY);
const PHOTO = fileURLToPath(new URL('../../testnode/demo/sunrise.jpg', import.meta.url));
const PASSWORD = 'backup password';
const PASSPHRASE = 'a long backup passphrase';

const button = (name: string) => `//main//button[normalize-space()="${name}"]`;

describe.skipIf(!ready && !process.env.QAV_TESTS_REQUIRE_ALL)('the real application with native files', { timeout: 180_000 }, () => {
  let node: TestNode;
  let folder = '';
  const drivers: ChildProcess[] = [];
  const sessions: Session[] = [];

  beforeAll(async () => {
    node = await startTestNode({ testHooks: true });
    folder = mkdtempSync(join(tmpdir(), 'qav-e2e-wallet-'));
  });

  afterAll(async () => {
    for (const session of sessions) await session.close().catch(() => {});
    for (const driver of drivers) await stopProcess(driver);
    await node?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  /** The application on a device of its own: its own data folder and dialog answers. */
  async function startDevice(name: string, answers: string[]): Promise<Session> {
    const answerFile = join(folder, `${name}-answers`);
    writeFileSync(answerFile, answers.map((line) => `${line}\n`).join(''));
    const port = await freePort();
    const env = { ...process.env, XDG_DATA_HOME: join(folder, name), QAV_TEST_DIALOG_ANSWERS: answerFile };
    const driver = startProcess(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], { env });
    drivers.push(driver);
    const base = `http://127.0.0.1:${port}`;
    await waitForDriver(base, () => driver.exitCode === null);
    const session = await Session.start(base, { 'webkitgtk:browserOptions': { binary: APP_TEST_BUILD, args: [] } });
    sessions.push(session);
    return session;
  }

  async function logIn(app: Session, user: string) {
    await app.waitFor("return document.querySelector('#login-user') !== null", 'the login view');
    await app.type(await app.find('input[placeholder="or another node\'s address"]'), node.url);
    await app.clickXPath(button('Use'));
    await app.waitFor(`return document.querySelector('.status')?.textContent === 'Using node ${node.url}.'`, 'the node switch');
    await app.type(await app.find('#login-user'), user);
    await app.type(await app.find('#login-password'), PASSWORD);
    await app.clickXPath(button('Log in'));
    await app.waitFor(`return document.body.textContent.includes('@${user}')`, 'the logged-in chrome');
  }

  async function openWallet(app: Session) {
    await app.execute("document.querySelector('.left-rail [data-nav=\"wallet\"]').click()");
    await app.waitFor("return document.querySelector('.centre .screen')?.dataset.route === 'wallet'", 'the wallet view');
  }

  async function logOut(app: Session) {
    await app.execute("document.querySelector('.left-rail .account').click()");
    await app.clickXPath("//div[contains(@class, 'sheet')]//button[starts-with(normalize-space(), 'Log out')]");
    await app.waitFor("return document.querySelector('#login-user') !== null", 'the login view after logging out');
  }

  const toast = (app: Session) => app.execute<string>("return document.querySelector('#toast')?.textContent ?? ''");

  it('exports a backup through the save dialog and restores it on a fresh device', async () => {
    for (const user of ['keeper', 'newcomer']) {
      await node.register(user, PASSWORD);
      await node.hook('verify', { username: user, phone: true });
    }
    const saved = join(folder, 'keeper-backup.json');
    let app = await startDevice('first', [saved]);
    await logIn(app, 'keeper');
    await openWallet(app);
    await app.clickXPath(button('Create wallet'));
    await app.waitFor("return document.querySelector('.centre .balance')?.textContent === '100.00 QAV'", 'the new wallet');
    const walletId = await app.execute<string>("return document.querySelector('select.wallet-choice').value");
    await app.type(await app.find('.backup input[placeholder="account password"]'), PASSWORD);
    await app.type(await app.find('.backup input[placeholder="a new backup passphrase, 12+ characters"]'), PASSPHRASE);
    await app.type(await app.find('.backup input[placeholder="type the passphrase again"]'), PASSPHRASE);
    await app.clickXPath(button('Export backup file'));
    const status = await app.waitFor<string>("return document.querySelector('.backup .status.success')?.textContent", 'the saved backup');
    expect(status).toBe(`Saved to ${saved}\nMove it somewhere safe (a USB stick, a password manager). Store the passphrase separately.`);
    expect(JSON.parse(readFileSync(saved, 'utf8'))).toMatchObject({ format: 'qav-wallet-backup', wallet_count: 1 });
    expect(await app.execute<string>("return document.querySelector('.backup h3').textContent")).toBe('✓ Backed up. Export again after adding a wallet.');
    writeFileSync(`${ARTIFACTS}/app-backup-saved.png`, await app.screenshot());
    await logOut(app);

    app = await startDevice('fresh', [saved]);
    await logIn(app, 'newcomer');
    await openWallet(app);
    await app.waitFor("return document.querySelector('.centre').textContent.includes(\"You don't have a wallet on this device yet.\")", 'no wallet here');
    await app.type(await app.find('.restore input[type=password]'), PASSPHRASE);
    await app.clickXPath(button('Choose backup file and import'));
    const restoreState = `return {
      status: document.querySelector('.restore .status')?.textContent, busy: document.querySelector('.restore button').disabled,
      toast: document.querySelector('#toast')?.textContent, route: document.querySelector('.centre .screen')?.dataset.route }`;
    await app.waitFor(`return document.querySelector('select.wallet-choice')?.value === '${walletId}'`, 'the restored wallet', 30_000, restoreState)
      .catch((error: Error) => { throw new Error(`${error.message}\nthe node's log:\n${node.log().split('\n').slice(-40).join('\n')}`); });
    expect(await toast(app)).toBe('Imported 1 wallet.');
    await app.waitFor("return document.querySelector('.centre .balance')?.textContent === '100.00 QAV'", 'its balance');
    writeFileSync(`${ARTIFACTS}/app-backup-restored.png`, await app.screenshot());
    await logOut(app);
  });

  it('refuses a picture declaring too many pixels, then picks, squares and uploads a photo', async () => {
    await node.register('pictured', PASSWORD);
    // A PNG header declaring 30000 × 30000 pixels: a few dozen bytes that would take gigabytes to decode.
    const bomb = join(folder, 'bomb.png');
    const be32 = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
    writeFileSync(bomb, Buffer.from([0x89, ...Buffer.from('PNG\r\n\x1a\n'), ...be32(13), ...Buffer.from('IHDR'), ...be32(30000), ...be32(30000), 8, 6, 0, 0, 0]));
    const app = await startDevice('photo', [bomb, PHOTO]);
    await logIn(app, 'pictured');
    await app.execute("document.querySelector('.left-rail .account').click()");
    await app.clickXPath("//div[contains(@class, 'sheet')]//button[normalize-space()='Edit profile']");
    await app.waitFor("return document.querySelector('.centre .screen')?.dataset.route === 'editprofile'", 'the edit view');
    await app.waitFor("return document.querySelector('.centre input[placeholder=\"First name\"]') !== null", 'the form');
    await app.clickXPath(button('Change photo'));
    await app.waitFor(
      "return document.querySelector('#toast')?.textContent === 'That picture is too large (30000 × 30000 pixels). Use one of at most 64 megapixels.'",
      'the refusal of the huge picture');
    expect(await app.execute<boolean>("return document.querySelector('.profile-form > button').disabled")).toBe(true);
    await app.clickXPath(button('Change photo'));
    await app.waitFor("return document.querySelector('.edit-photo img')?.complete", 'the photo preview');
    await app.waitFor("return document.querySelector('.profile-form > button').disabled === false", 'Save enabled');
    await app.click(await app.find('.profile-form > button'));
    const saved = await app.waitFor<string>(
      "return document.querySelector('.profile-form .status.danger')?.textContent || (document.querySelector('#toast')?.textContent === 'Profile saved' && 'saved')",
      'the saved profile');
    expect(saved).toBe('saved');
    // What the node stored is the photo's centred square as a JPEG (480 × 320 gives 320 × 320), not the file picked.
    const profile = (await (await fetch(`${node.url}/users/pictured`)).json()) as { avatar?: string };
    const stored = new Uint8Array(await (await fetch(`${node.url}${profile.avatar}`)).arrayBuffer());
    expect([stored[0], stored[1], imagePixelSize(stored)]).toEqual([0xff, 0xd8, { width: 320, height: 320 }]);
    expect(Buffer.from(stored).equals(readFileSync(PHOTO))).toBe(false);
    await logOut(app);
  });
});
