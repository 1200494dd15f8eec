// Debian's Chromium driven by playwright-core, with the page opened as a user would, on a
// 127.0.0.1 site talking to a 127.0.0.1 test node. Requests anywhere else are refused and recorded.
import { mkdirSync } from 'node:fs';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { ARTIFACTS, CHROMIUM } from './paths';

export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run',
];

/** Playwright gives every launch a fresh temporary profile (its own --user-data-dir). */
export function launchChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS });
}

export interface OpenOptions {
  /** The node the page starts with (as if chosen earlier); the live node when missing. */
  node?: string;
  width?: number;
  height?: number;
}

export interface AppPage {
  context: BrowserContext;
  page: Page;
  /** Every request the page tried to send off this computer (always refused). */
  offsite: string[];
  close(): Promise<void>;
}

function isLoopback(url: string): boolean {
  const { protocol, hostname } = new URL(url);
  return protocol === 'data:' || protocol === 'blob:' || hostname === '127.0.0.1';
}

export async function openApp(browser: Browser, site: string, options: OpenOptions = {}): Promise<AppPage> {
  const context = await browser.newContext({ viewport: { width: options.width ?? 1300, height: options.height ?? 800 } });
  const offsite: string[] = [];
  await context.route('**/*', async (route) => {
    const url = route.request().url();
    if (isLoopback(url)) await route.continue();
    else {
      offsite.push(url);
      await route.abort('blockedbyclient');
    }
  });
  if (options.node) {
    await context.addInitScript((node) => {
      if (localStorage.getItem('qav.prefs.v1') === null) {
        localStorage.setItem('qav.prefs.v1', JSON.stringify({ nodeOverride: node, stayLoggedIn: true, wallets: [] }));
      }
    }, options.node);
  }
  const page = await context.newPage();
  await page.goto(site);
  await page.locator('.screen[data-route]').waitFor();
  return { context, page, offsite, close: () => context.close() };
}

export async function screenshot(page: Page, name: string): Promise<void> {
  mkdirSync(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: `${ARTIFACTS}/${name}.png` });
}

/** The route shown in the centre. */
export function routeShown(page: Page) {
  return page.locator('.centre > .screen');
}

let counter = 0;
/** A user name no other test of this run uses. */
export function uniqueUser(prefix: string): string {
  counter += 1;
  return `${prefix}${process.pid % 10000}x${counter}`;
}

/** Elements the page marked hidden that are laid out all the same (a description of each). */
export function shownThoughHidden(page: Page): Promise<string[]> {
  return page.evaluate(() => [...document.querySelectorAll<HTMLElement>('[hidden]')]
    .filter((element) => getComputedStyle(element).display !== 'none')
    .map((element) => `${element.tagName.toLowerCase()}.${[...element.classList].join('.')} "${(element.textContent ?? '').slice(0, 40)}"`));
}
