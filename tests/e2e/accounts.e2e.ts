// Logging in, creating an account and choosing the node, as a user clicks through the login view
// in Chromium against a real test node.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { routeShown, uniqueUser } from './browser';
import { useScenario } from './scenario';

const scenario = useScenario();

// Buttons of the view in the centre (the chrome has a "Log in" of its own).
const button = (page: Page, name: string) => page.locator('.centre').getByRole('button', { name, exact: true });
const status = (page: Page) => page.locator('.status');

async function fillLogin(page: Page, user: string, password: string) {
  await page.getByLabel('Username').fill(user);
  await page.getByLabel('Password').fill(password);
}

describe('the login view', () => {
  it('creates an account, insists on the recovery code and lands on the wallet', async () => {
    const app = await scenario.open();
    const { page } = app;
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('login');
    const user = uniqueUser('reg');
    await fillLogin(page, user, 'eight chars');
    await button(page, 'Create account').click();

    const sheet = page.locator('.sheet');
    await expect.poll(() => sheet.locator('h3').textContent()).toBe('Write down your recovery code');
    expect(await sheet.locator('button').allTextContents()).toEqual(['Copy', "I've written it down"]);
    expect(await sheet.locator('.codebox').textContent()).toMatch(/^[A-Z0-9-]{12,}$/);
    // Nothing moves on while the code is shown.
    expect(await routeShown(page).getAttribute('data-route')).toBe('login');
    await sheet.getByRole('button', { name: "I've written it down" }).click();

    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('wallet');
    expect(await page.locator('#toast').textContent()).toBe(`Account created. Welcome, ${user}! Now create your first wallet.`);
    expect(await page.locator('.left-rail .account').textContent()).toContain(`@${user}`);
    // The wallet replaced the login view: no history entry leads back to it.
    expect(await page.evaluate(() => history.state)).toBeNull();
  });

  it('keeps a failed registration\'s password, empties a failed login\'s, and checks length only for new accounts', async () => {
    const app = await scenario.open();
    const { page } = app;
    const user = uniqueUser('pw');
    await scenario.node.register(user, 'the right one');
    const sent: string[] = [];
    page.on('request', (request) => {
      if (request.url().startsWith(scenario.node.url)) sent.push(new URL(request.url()).pathname);
    });

    await fillLogin(page, '   ', 'whatever1');
    for (const name of ['Log in', 'Create account']) {
      await button(page, name).click();
      expect(await status(page).textContent()).toBe('Enter a username and password.');
    }
    expect(await status(page).getAttribute('class')).toContain('danger');

    await fillLogin(page, user, 'seven77');
    await button(page, 'Create account').click();
    expect(await status(page).textContent()).toBe('Use a password of at least 8 characters.');
    expect(sent).toEqual([]);
    await button(page, 'Log in').click();
    await expect.poll(() => status(page).textContent()).toBe('Wrong username or password.');
    expect(await page.getByLabel('Password').inputValue()).toBe('');
    expect(sent).toEqual(['/auth/login']);

    await fillLogin(page, user, 'a long enough one');
    await button(page, 'Create account').click();
    await expect.poll(() => status(page).getAttribute('class')).toContain('danger');
    expect(await status(page).textContent()).not.toBe('Creating your account…');
    expect(await page.getByLabel('Password').inputValue()).toBe('a long enough one');
    expect(await button(page, 'Log in').isEnabled()).toBe(true);

    await page.getByLabel('Password').fill('the right one');
    await page.getByLabel('Password').press('Enter');
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('feed');
    expect(await page.locator('#toast').textContent()).toBe(`Welcome back, ${user}.`);
  });

  it('refuses a node address without a scheme and keeps the node; the node buttons switch it', async () => {
    const app = await scenario.open();
    const { page } = app;
    const user = uniqueUser('nd');
    await scenario.node.register(user, 'the right one');
    const nodeLine = page.locator('.box .small.muted').filter({ hasText: /^Node: / });
    const nodeField = page.getByPlaceholder("or another node's address");
    expect([await nodeLine.textContent(), await nodeField.inputValue()]).toEqual([`Node: ${scenario.node.url}`, scenario.node.url]);

    const opened = app.context.waitForEvent('page');
    await button(page, 'Forgot password?').click();
    const reset = await opened;
    expect(reset.url()).toBe(`${scenario.node.url}/reset`);
    // A tab in the background gets its frames throttled: back to the window, as the user would.
    await reset.close();
    expect(await status(page).textContent()).toBe('Reset your password in the browser, then log in here with the new one.');

    const withoutScheme = scenario.node.url.replace('http://', '');
    await nodeField.fill(withoutScheme);
    await button(page, 'Use').click();
    expect(await status(page).textContent()).toBe('Enter a node address starting with http:// or https://.');
    expect([await nodeLine.textContent(), await nodeField.inputValue()]).toEqual([`Node: ${scenario.node.url}`, withoutScheme]);

    await fillLogin(page, user, 'typed before');
    await button(page, 'Live node').click();
    expect(await nodeLine.textContent()).toBe('Node: https://node.qav.network');
    // The side panel asks the node now chosen for its top earners: refused here, and that one only.
    await expect.poll(() => app.offsite).toEqual(['https://node.qav.network/podt/stats']);
    app.offsite.length = 0;
    expect(await status(page).textContent()).toBe('Using node https://node.qav.network.');
    expect([await page.getByLabel('Username').inputValue(), await page.getByLabel('Password').inputValue()]).toEqual(['', '']);
    await button(page, 'Local test node').click();
    expect(await nodeField.inputValue()).toBe('http://127.0.0.1:8100');

    await nodeField.fill(`${scenario.node.url}/`);
    await nodeField.press('Enter');
    expect(await nodeLine.textContent()).toBe(`Node: ${scenario.node.url}`);
    await fillLogin(page, user, 'the right one');
    await button(page, 'Log in').click();
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('feed');
  });

  it('a login answered after the user switched nodes starts no session', async () => {
    const app = await scenario.open();
    const { page } = app;
    const user = uniqueUser('sw');
    await scenario.node.register(user, 'the right one');
    // The node's answer is held back until the user has switched nodes.
    let arrived: () => void = () => {};
    const held = new Promise<void>((resolve) => { arrived = resolve; });
    let release: () => void = () => {};
    const released = new Promise<void>((resolve) => { release = resolve; });
    await page.route(`${scenario.node.url}/auth/login`, async (route) => {
      arrived();
      await released;
      await route.continue();
    });
    await fillLogin(page, user, 'the right one');
    await button(page, 'Log in').click();
    await held;
    await button(page, 'Local test node').click();
    release();
    const settled = async () => (await routeShown(page).getAttribute('data-route')) !== 'login' || button(page, 'Log in').isEnabled();
    await expect.poll(settled).toBe(true);
    expect(await status(page).textContent()).toBe('Using node http://127.0.0.1:8100.');
    expect(await routeShown(page).getAttribute('data-route')).toBe('login');
    expect(await page.locator('.left-rail .account').count()).toBe(0);
  });
});
