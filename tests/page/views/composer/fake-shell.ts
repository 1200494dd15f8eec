// A desktop shell for composer tests: native commands answered by handlers the test sets, progress
// channels the test can feed, and every call on record.
import { afterEach, beforeEach, vi } from 'vitest';
import { mountShell } from '../../../../page/shell/frame';
import { registerRoute } from '../../../../page/shell/routes';
import { app } from '../../../../page/state/app';

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeShell {
  handlers: Record<string, Handler>;
  calls: { command: string; args: Record<string, unknown> }[];
  /** The calls of one command, in order. */
  called(command: string): Record<string, unknown>[];
  /** Sends a progress message down the channel a command was given. */
  progress(args: Record<string, unknown>, message: { sent: number; total: number }): void;
}

export function installFakeShell(): FakeShell {
  const listeners = new Map<number, { listener: (index: number, message: unknown, isEnd: boolean) => void; next: number }>();
  let nextId = 1;
  const shell: FakeShell = {
    handlers: {},
    calls: [],
    called: (command) => shell.calls.filter((call) => call.command === command).map((call) => call.args),
    progress(args, message) {
      const id = (args.onProgress as { id: number }).id;
      const channel = listeners.get(id);
      if (channel) channel.listener(channel.next++, message, false);
    },
  };
  window.__QAV__ = {
    invoke: vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
      shell.calls.push({ command, args });
      const handler = shell.handlers[command];
      return handler ? handler(args) : null;
    }),
    channel(listener) {
      const id = nextId++;
      listeners.set(id, { listener, next: 0 });
      return id;
    },
    release(id) {
      listeners.delete(id);
    },
  };
  return shell;
}

/** A promise with its resolve and reject at hand. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/**
 * Before each test: a fake shell, "ann" logged in, node requests answered with empty lists, and the
 * app's frame mounted; after it, all of that gone. A "wallet" route stands for anywhere else.
 */
export function inShellAsAnn(): { shell: () => FakeShell; centre: () => HTMLElement } {
  const { client, state } = app();
  let shell: FakeShell | null = null;
  let unmount: () => void = () => {};
  registerRoute('wallet', (_route, screen) => void screen.append('Wallet'));
  beforeEach(async () => {
    shell = installFakeShell();
    (client as unknown as { fetch: unknown }).fetch = async () => new Response(JSON.stringify({ items: [] }));
    client.baseUrl = 'http://127.0.0.1:8100';
    await state.begin('ann', 'token-a', false);
    const root = document.createElement('div');
    document.body.appendChild(root);
    unmount = mountShell(root);
  });
  afterEach(() => {
    unmount();
    state.clear();
    document.body.replaceChildren();
    delete window.__QAV__;
    vi.restoreAllMocks();
  });
  return { shell: () => shell!, centre: () => document.querySelector<HTMLElement>('.centre')! };
}
