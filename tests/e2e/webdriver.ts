// A small W3C WebDriver client over plain HTTP, enough to drive the real application through
// WebKitWebDriver: sessions, elements, clicks, typing, scripts and screenshots.
import { createServer } from 'node:net';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

export class WebDriverError extends Error {
  constructor(readonly error: string, message: string) {
    super(`${error}: ${message}`);
  }
}

async function call<T>(base: string, method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json()) as { value: T & { error?: string; message?: string } };
  if (!response.ok) throw new WebDriverError(answer.value?.error ?? String(response.status), answer.value?.message ?? '');
  return answer.value;
}

/** Waits until the driver answers its status request. */
export async function waitForDriver(base: string, isAlive: () => boolean): Promise<void> {
  for (;;) {
    if (!isAlive()) throw new Error('WebKitWebDriver exited');
    try {
      const status = await call<{ ready?: boolean }>(base, 'GET', '/status');
      if (status.ready !== false) return;
    } catch {
      // Not listening yet.
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export class Session {
  private constructor(private readonly base: string, readonly id: string) {}

  static async start(base: string, capabilities: Record<string, unknown>): Promise<Session> {
    const created = await call<{ sessionId: string }>(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    return new Session(base, created.sessionId);
  }

  private call<T>(method: string, path: string, body?: unknown): Promise<T> {
    return call<T>(this.base, method, `/session/${this.id}${path}`, body);
  }

  async find(css: string): Promise<string> {
    const found = await this.call<Record<string, string>>('POST', '/element', { using: 'css selector', value: css });
    return found[ELEMENT_KEY]!;
  }

  async findByXPath(xpath: string): Promise<string> {
    const found = await this.call<Record<string, string>>('POST', '/element', { using: 'xpath', value: xpath });
    return found[ELEMENT_KEY]!;
  }

  async click(element: string): Promise<void> {
    await this.call('POST', `/element/${element}/click`, {});
  }

  /**
   * Finds and clicks in one step, looking again when the view redrew the element in between (a
   * view that re-renders after its first answers replaces its buttons).
   */
  async clickXPath(xpath: string, timeoutMs = 10_000): Promise<void> {
    const until = Date.now() + timeoutMs;
    for (;;) {
      try {
        return await this.click(await this.findByXPath(xpath));
      } catch (error) {
        const redrawn = error instanceof WebDriverError && ['stale element reference', 'no such element'].includes(error.error);
        if (!redrawn || Date.now() > until) throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  /** Scrolls the page until the element sits in the middle of the view, as a user would before pressing it. */
  async scrollIntoView(element: string): Promise<void> {
    await this.execute("arguments[0].scrollIntoView({ block: 'center' })", [{ [ELEMENT_KEY]: element }]);
  }

  async type(element: string, text: string): Promise<void> {
    await this.call('POST', `/element/${element}/clear`, {});
    await this.call('POST', `/element/${element}/value`, { text });
  }

  execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.call<T>('POST', '/execute/sync', { script, args });
  }

  /** Runs a script that ends by calling its last argument with its answer. */
  executeAsync<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.call<T>('POST', '/execute/async', { script, args });
  }

  /**
   * Polls a script until it returns something truthy; fails with what it last returned, and with
   * what the `explain` script returns then (the page's state worth knowing when the wait fails).
   */
  async waitFor<T>(script: string, what: string, timeoutMs = 30_000, explain?: string): Promise<T> {
    const until = Date.now() + timeoutMs;
    let last: unknown;
    for (;;) {
      try {
        last = await this.execute<T>(script);
        if (last) return last as T;
      } catch (error) {
        last = error;
      }
      if (Date.now() > until) {
        const state = explain ? await this.execute<unknown>(explain).catch((error: unknown) => error) : undefined;
        throw new Error(`waited in vain for ${what}; last answer: ${String(last)}${explain ? `; ${JSON.stringify(state)}` : ''}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  /** Runs after the next two frames, so that a screenshot shows what the page holds now. */
  async nextFrames(): Promise<void> {
    await this.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
  }

  async screenshot(): Promise<Buffer> {
    await this.nextFrames();
    return Buffer.from(await this.call<string>('GET', '/screenshot'), 'base64');
  }

  /** Ends the session. The application ends with its window, which the driver may report as "no such window". */
  async close(): Promise<void> {
    try {
      await this.call('DELETE', '');
    } catch (error) {
      if (!(error instanceof WebDriverError && error.error === 'no such window')) throw error;
    }
  }
}
