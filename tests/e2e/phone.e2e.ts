// A node that asks for a verified phone before posting, with its test hooks: the posting gate,
// the node's own verification page, and a login that expires while a view is shown.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { routeShown, screenshot, uniqueUser } from './browser';
import { useScenario } from './scenario';

const scenario = useScenario({ phoneRequired: true, testHooks: true });

const route = (page: Page) => routeShown(page).getAttribute('data-route');
const toast = (page: Page) => page.locator('#toast').textContent();

// Headless Chromium gives a page neither focus nor visibility events when its tab comes to the front,
// so the test sends the window's focus event that the window system would send.
async function returnToWindow(page: Page) {
  await page.bringToFront();
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
}

async function statusRequests(): Promise<number> {
  const counters = (await scenario.node.counters()) as { requests?: Record<string, number> };
  return counters.requests?.['GET /verify/status'] ?? 0;
}

async function logIn(page: Page, user: string, password: string) {
  await page.getByLabel('Username').fill(user);
  await page.getByLabel('Password').fill(password);
  await page.locator('.centre').getByRole('button', { name: 'Log in', exact: true }).click();
  await expect.poll(() => page.locator('.left-rail .account').count()).toBe(1);
}

describe('on a node that requires a verified phone', () => {
  it('the Post button asks for verification, opens the node\'s page, and notices the return to the window', async () => {
    const app = await scenario.open();
    const { page, context } = app;
    const user = uniqueUser('ph');
    await scenario.node.register(user, 'the right one');
    await logIn(page, user, 'the right one');

    await page.locator('.left-rail .postbtn').click();
    const sheet = page.locator('.sheet');
    await expect.poll(() => sheet.locator('h3').textContent()).toBe('Verify your phone');
    expect(await sheet.locator('p').textContent()).toBe(
      'Verify your phone number to post on the QAV network. It takes a minute, and it keeps bots and spam out.');
    await screenshot(page, 'phone-prompt');
    const opened = context.waitForEvent('page');
    await sheet.getByRole('button', { name: 'Verify my phone' }).click();
    const verifyPage = await opened;
    await verifyPage.waitForLoadState();
    expect(verifyPage.url()).toMatch(new RegExp(`^${scenario.node.url}/verify/phone\\?t=`));
    expect(await toast(page)).toBe('Opening phone verification…');

    // Back in the window before finishing: the node is asked, and nothing changes.
    const asked = await statusRequests();
    await returnToWindow(page);
    await expect.poll(statusRequests).toBe(asked + 1);
    expect(await toast(page)).toBe('Opening phone verification…');

    await verifyPage.bringToFront();
    await verifyPage.getByRole('button', { name: 'Verify my phone' }).click();
    await verifyPage.getByText('Phone verified').waitFor();
    await verifyPage.close();
    await returnToWindow(page);
    await expect.poll(() => toast(page)).toBe('Phone verified. Rewards are on.');
    await screenshot(page, 'phone-verified');

    // Later returns ask the node nothing.
    await returnToWindow(page);
    await page.locator('.left-rail .postbtn').click();
    await expect.poll(() => route(page)).toBe('post');
    expect(await statusRequests()).toBe(asked + 2);
  });

  it('an expired login shows the toast and the login view, which returns to the view left', async () => {
    const app = await scenario.open();
    const { page } = app;
    const user = uniqueUser('ex');
    await scenario.node.register(user, 'the right one');
    await logIn(page, user, 'the right one');
    await page.locator('.left-rail [data-nav="wallet"]').click();
    expect(await route(page)).toBe('wallet');
    await page.locator('.centre').getByText("You don't have a wallet on this device yet.").waitFor();

    await scenario.node.hook('expire', { username: user });
    // Post meets the expiry, unless a request of the wallet view met it first: then the rail's
    // button already reads "Log in" (which opens a plain login) and the expiry has done its work.
    await page.evaluate(() => {
      const post = document.querySelector<HTMLButtonElement>('.left-rail .postbtn');
      if (post && post.textContent !== 'Log in') post.click();
    });
    await expect.poll(() => route(page)).toBe('login');
    expect(await toast(page)).toBe('Your session has expired. Please log in again.');
    expect(await page.locator('.left-rail .postbtn').textContent()).toBe('Log in');
    expect(await page.locator('.sheet').count()).toBe(0);

    await logIn(page, user, 'the right one');
    await expect.poll(() => route(page)).toBe('wallet');
  });
});
