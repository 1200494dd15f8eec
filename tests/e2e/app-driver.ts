// WebKitWebDriver for the real application: on a free loopback port, with the environment the test
// gives the application, and its output (which carries the application's console) kept in the
// artifacts folder for a failed run.
import type { ChildProcess } from 'node:child_process';
import { createWriteStream, mkdirSync } from 'node:fs';
import { APP_TEST_BUILD, ARTIFACTS } from './paths';
import { startProcess, stopProcess } from './processes';
import { Session, freePort, waitForDriver } from './webdriver';

export const DRIVER = '/usr/bin/WebKitWebDriver';

export interface AppDriver {
  readonly base: string;
  /** Starts the application in a new session. */
  start(): Promise<Session>;
  stop(): Promise<void>;
}

export async function startAppDriver(logName: string, env: Record<string, string> = {}): Promise<AppDriver> {
  mkdirSync(ARTIFACTS, { recursive: true });
  const port = await freePort();
  const driver: ChildProcess = startProcess(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], { env: { ...process.env, ...env } });
  const log = createWriteStream(`${ARTIFACTS}/${logName}.log`);
  driver.stdout?.pipe(log);
  driver.stderr?.pipe(log);
  const base = `http://127.0.0.1:${port}`;
  await waitForDriver(base, () => driver.exitCode === null);
  return {
    base,
    start: () => Session.start(base, { 'webkitgtk:browserOptions': { binary: APP_TEST_BUILD, args: [] } }),
    stop: () => stopProcess(driver),
  };
}
