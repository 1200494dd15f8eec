// The wallet view in Chromium against a test node with its hooks: a new wallet's welcome grant,
// sending with each refusal and a success, a transfer whose answer is lost to a time-out, and the
// account boxes (phone verification, a new recovery code kept until written down).
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { routeShown, screenshot, uniqueUser } from './browser';
import { useScenario } from './scenario';

const scenario = useScenario({ testHooks: true });
const SLOW = { timeout: 120_000 };
const PASSWORD = 'wallet password';

const centre = (page: Page) => page.locator('.centre');
const toast = (page: Page) => page.locator('#toast').textContent();
const sendStatus = (page: Page) => centre(page).locator('.send .status').textContent();

async function logIn(page: Page, user: string) {
  await page.getByLabel('Username').fill(user);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByLabel('Password').press('Enter');
  await expect.poll(() => page.locator('.left-rail .account').count()).toBe(1);
}

/** A user with a verified phone, logged in on a fresh page, shown the wallet view. */
async function walletOf(user: string) {
  await scenario.node.register(user, PASSWORD);
  await scenario.node.hook('verify', { username: user, phone: true });
  const app = await scenario.open();
  await logIn(app.page, user);
  await app.page.locator('.left-rail [data-nav="wallet"]').click();
  await expect.poll(() => routeShown(app.page).getAttribute('data-route')).toBe('wallet');
  return app;
}

/** Another user's wallet, made straight on the node. */
async function someoneElsesWallet(): Promise<string> {
  const user = uniqueUser('rcv');
  await scenario.node.register(user, PASSWORD);
  const login = await fetch(`${scenario.node.url}/auth/login`, { method: 'POST', body: new URLSearchParams({ username: user, password: PASSWORD }) });
  const { token } = (await login.json()) as { token: string };
  const made = await fetch(`${scenario.node.url}/wallets/create`, { method: 'POST', headers: { Authorization: `Bearer ${token}` } });
  return ((await made.json()) as { id: string }).id;
}

async function createWallet(page: Page) {
  await centre(page).getByRole('button', { name: 'Create wallet' }).click();
  await expect.poll(() => toast(page)).toBe('Wallet created. Now back it up: see the orange box.');
}

async function fillSend(page: Page, to: string, amount: string, note = '') {
  const send = centre(page).locator('.send');
  await send.getByPlaceholder('recipient wallet ID').fill(to);
  await send.getByPlaceholder('e.g. 2.50').fill(amount);
  await send.getByPlaceholder('optional note, e.g. tip').fill(note);
  await send.getByRole('button', { name: 'Send', exact: true }).click();
}

async function transfers(): Promise<number> {
  const counters = (await scenario.node.counters()) as { requests?: Record<string, number> };
  return counters.requests?.['POST /transactions/create'] ?? 0;
}

describe('the wallet', SLOW, () => {
  it('a new wallet bursts its welcome grant once; sending refuses bad forms and sends a good one', async () => {
    const { page } = await walletOf(uniqueUser('wal'));
    // The wallet's view is loaded when its route is first shown: its text comes a moment after the route.
    await expect.poll(() => centre(page).textContent()).toContain("You don't have a wallet on this device yet. Create one below.");
    await createWallet(page);
    expect(await page.locator('.burst small').allTextContents()).toEqual(['Welcome grant']);
    await expect.poll(() => centre(page).locator('.balance').textContent()).toBe('100.00 QAV');
    await expect.poll(() => page.locator('.right-rail .coins .gold').textContent()).toBe('100.00 QAV');
    await centre(page).getByRole('button', { name: 'Refresh' }).click();
    await expect.poll(() => centre(page).locator('.balance').textContent()).toBe('100.00 QAV');
    expect(await page.locator('.burst small').allTextContents()).not.toContain('You earned QAV!');

    const own = await centre(page).locator('select.wallet-choice').inputValue();
    const other = await someoneElsesWallet();
    for (const [to, amount, message] of [
      ['', '1', "Enter the recipient's wallet ID."],
      [` ${own} `, '1', "That's this wallet. Choose another recipient."],
      [other, '2.505', 'Enter an amount like 2.50 (up to two decimals).'],
      [other, '0', 'Enter an amount like 2.50 (up to two decimals).'],
    ]) {
      await fillSend(page, to!, amount!);
      expect(await sendStatus(page)).toBe(message);
    }
    await fillSend(page, ` ${other} `, '2.5', ' thanks ');
    const sheet = page.locator('.sheet');
    expect(await sheet.textContent()).toContain('Note: thanks');
    await sheet.getByRole('button', { name: 'Send 2.50 QAV' }).click();
    await expect.poll(() => toast(page)).toMatch(/^Sent 2\.50 QAV \(tx .+\)\.$/);
    await expect.poll(() => centre(page).locator('.balance').textContent()).toBe('97.50 QAV');
    await expect.poll(() => page.locator('.right-rail .coins .gold').textContent()).toBe('97.50 QAV');
    await expect.poll(() => centre(page).locator('.history-row').first().textContent()).toContain('thanks');
    expect(await centre(page).locator('.history-row .amt').first().textContent()).toBe('\u22122.50 QAV');
    await screenshot(page, 'wallet-view');
  });

  it('a transfer whose answer times out is found in the history, and sending it again does not pay twice', async () => {
    const { page } = await walletOf(uniqueUser('tmo'));
    await createWallet(page);
    const other = await someoneElsesWallet();
    await scenario.node.hook('reset');
    // The node makes the transfer only after the page has stopped waiting for it.
    await scenario.node.hook('latency', { path: '/transactions/create', ms: 4000 });
    await page.clock.install();
    try {
      await fillSend(page, other, '3');
      await page.locator('.sheet').getByRole('button', { name: 'Send 3.00 QAV' }).click();
      await expect.poll(transfers).toBe(1);
      await page.clock.fastForward(31_000);
      await expect.poll(() => sendStatus(page)).toMatch(/^The node didn't answer in time, and the transfer isn't in this wallet's history yet\./);
      // Once the node has made it, the same Send finds it instead of sending it again.
      await expect.poll(async () => {
        const history = await fetch(`${scenario.node.url}/transactions/history?wallet_id=${encodeURIComponent(other)}`);
        return ((await history.json()) as { transactions: unknown[] }).transactions.length;
      }).toBe(1);
      await centre(page).locator('.send').getByRole('button', { name: 'Send', exact: true }).click();
      await expect.poll(() => toast(page)).toMatch(/^Sent 3\.00 QAV \(tx .+\)\.$/);
      expect(await page.locator('.sheet').count()).toBe(0);
      expect(await transfers()).toBe(1);
    } finally {
      await scenario.node.hook('reset');
    }
  });

  it('an unverified user sees the phone box; a new recovery code stays in its box until written down', async () => {
    const user = uniqueUser('box');
    await scenario.node.register(user, PASSWORD);
    const { page, context } = await scenario.open();
    await logIn(page, user);
    await page.locator('.left-rail [data-nav="wallet"]').click();
    const phoneBox = centre(page).locator('.box', { hasText: 'Verify your phone' });
    await phoneBox.waitFor();
    const opened = context.waitForEvent('page');
    await phoneBox.getByRole('button', { name: 'Verify phone' }).click();
    expect((await opened).url()).toMatch(new RegExp(`^${scenario.node.url}/verify/phone\\?t=`));

    const recovery = centre(page).locator('.account-recovery');
    await expect.poll(() => recovery.locator('.security-status').textContent()).toContain('Phone: not verified');
    await recovery.getByPlaceholder('account password').fill('not the password');
    await recovery.getByRole('button', { name: 'Make a new recovery code' }).click();
    await expect.poll(() => toast(page)).toBe("That password isn't right.");
    await recovery.getByPlaceholder('account password').fill(PASSWORD);
    await recovery.getByRole('button', { name: 'Make a new recovery code' }).click();
    const code = await page.locator('.sheet .codebox').textContent();
    await page.keyboard.press('Escape');
    const reminder = centre(page).locator('.recovery-reminder');
    await expect.poll(() => reminder.locator('.codebox').textContent()).toBe(code);
    await reminder.getByRole('button', { name: "I've written it down" }).click();
    expect(await centre(page).locator('.recovery-reminder').count()).toBe(0);
  });
});
