// What every Chromium scenario file needs: a fresh test node, the built page served from 127.0.0.1
// and Chromium, started once per file. Every app opened through it is closed after its scenario,
// and no scenario may have sent a request off 127.0.0.1.
import type { Browser } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { launchChromium, openApp, type AppPage, type OpenOptions } from './browser';
import { PAGE_DIST } from './paths';
import { serveStatic, type Site } from './static-server';
import { startTestNode, type NodeOptions, type TestNode } from './testnode';

export interface Scenario {
  readonly node: TestNode;
  /** Opens the page as if this file's node had been chosen earlier. */
  open(options?: Omit<OpenOptions, 'node'>): Promise<AppPage>;
}

export function useScenario(nodeOptions: NodeOptions = {}): Scenario {
  let node: TestNode | undefined;
  let site: Site | undefined;
  let browser: Browser | undefined;
  let opened: AppPage[] = [];

  beforeAll(async () => {
    [node, site, browser] = await Promise.all([startTestNode(nodeOptions), serveStatic(PAGE_DIST), launchChromium()]);
  });

  afterEach(async () => {
    const apps = opened;
    opened = [];
    await Promise.all(apps.map((app) => app.close()));
    expect(apps.flatMap((app) => app.offsite)).toEqual([]);
  });

  afterAll(async () => {
    await browser?.close();
    await Promise.all([node?.stop(), site?.stop()]);
  });

  const started = () => {
    if (!node || !site || !browser) throw new Error('the scenario has not started');
    return { node, site, browser };
  };

  return {
    get node() {
      return started().node;
    },
    async open(options = {}) {
      const { node, site, browser } = started();
      const app = await openApp(browser, site.url, { ...options, node: node.url });
      opened.push(app);
      return app;
    },
  };
}
