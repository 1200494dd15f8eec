// A real local test node with a fresh data folder, on a free loopback port.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { TESTNODE } from './paths';
import { startProcess, stopProcess, waitForOutput } from './processes';

export interface NodeOptions {
  phoneRequired?: boolean;
  testHooks?: boolean;
  /** Demo users (alice, bob, carol: password DEMO_PASSWORD) and posts of every kind. */
  demo?: boolean;
  noScanner?: boolean;
}

export const DEMO_PASSWORD = 'qav-demo-password';

export interface TestNode {
  url: string;
  /** Creates an account directly on the node (faster than through the page). */
  register(user: string, password: string): Promise<void>;
  /** Calls a test hook, e.g. hook('expire', {username}). */
  hook(name: string, body?: object): Promise<unknown>;
  /** The node's request counters (test hooks only). */
  counters(): Promise<unknown>;
  /** The node's log so far: a line per request with its status and time, for failure reports. */
  log(): string;
  stop(): Promise<void>;
}

export async function startTestNode(options: NodeOptions = {}): Promise<TestNode> {
  const data = mkdtempSync(join(tmpdir(), 'qav-e2e-node-'));
  const args = ['--host', '127.0.0.1', '--port', '0', '--data', data];
  if (options.phoneRequired) args.push('--phone-required');
  if (options.testHooks) args.push('--test-hooks');
  if (options.demo) args.push('--demo');
  if (options.noScanner) args.push('--no-scanner');
  const child = startProcess(TESTNODE, args);
  let log = '';
  child.stderr?.on('data', (chunk: Buffer) => { log += chunk.toString(); });
  let url: string;
  try {
    url = (await waitForOutput(child, /listening on (http:\/\/127\.0\.0\.1:\d+)/, 'the test node'))[1]!;
  } catch (error) {
    rmSync(data, { recursive: true, force: true });
    throw error;
  }
  const post = async (path: string, init: RequestInit) => {
    const response = await fetch(url + path, { method: 'POST', ...init });
    const text = await response.text();
    if (!response.ok) throw new Error(`${path} answered ${response.status}: ${text}`);
    return text === '' ? null : (JSON.parse(text) as unknown);
  };
  return {
    url,
    async register(user, password) {
      await post('/auth/register', { body: new URLSearchParams({ username: user, password }) });
    },
    hook(name, body = {}) {
      return post(`/_test/${name}`, { headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
    },
    async counters() {
      return (await fetch(`${url}/_test/counters`)).json();
    },
    log: () => log,
    async stop() {
      await stopProcess(child);
      rmSync(data, { recursive: true, force: true });
    },
  };
}
