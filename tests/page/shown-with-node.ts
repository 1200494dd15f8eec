// View tests with the shell mounted, ann logged in, and the app's node client answered by the test:
// `answer` sees "METHOD /path" (without the query) and the request, and returns a body, a status
// with a body, or an Error for a transport failure; it may wait on a promise the test settles.
import { afterEach, beforeEach, vi } from 'vitest';
import { mountShell } from '../../page/shell/frame';
import { app } from '../../page/state/app';

export interface NodeRequest {
  key: string;
  url: URL;
  body: string;
}

export type NodeReply = { status: number; body: unknown } | Error | object | null;
export type NodeAnswer = (request: NodeRequest) => NodeReply | Promise<NodeReply>;

export function shownWithNode() {
  const { client, state } = app();
  const sent: NodeRequest[] = [];
  let answer: NodeAnswer = () => ({});
  let unmount = () => {};

  beforeEach(async () => {
    sent.length = 0;
    answer = () => ({});
    client.baseUrl = 'http://127.0.0.1:8100';
    (client as unknown as { fetch: unknown }).fetch = async (url: string, init: RequestInit) => {
      const parsed = new URL(url);
      const request = { key: `${init.method ?? 'GET'} ${parsed.pathname}`, url: parsed, body: String(init.body ?? '') };
      sent.push(request);
      const reply = await answer(request);
      if (reply instanceof Error) throw reply;
      const { status, body } = reply !== null && 'status' in reply && 'body' in reply ? reply : { status: 200, body: reply };
      return new Response(JSON.stringify(body), { status: status as number });
    };
    await state.begin('ann', 'token-a', false);
    const root = document.createElement('div');
    document.body.appendChild(root);
    unmount = mountShell(root);
  });

  afterEach(() => {
    unmount();
    state.clear();
    state.prefs.wallets = [];
    document.body.replaceChildren();
    vi.restoreAllMocks();
  });

  return {
    sent,
    /** Sets how the node answers from now on. */
    answer(next: NodeAnswer) {
      answer = next;
    },
    centre: () => document.querySelector<HTMLElement>('.centre')!,
    toast: () => document.getElementById('toast')?.textContent ?? '',
    /** A promise the test settles by hand, for an answer that must wait. */
    later<T>() {
      let settle!: (value: T) => void;
      const promise = new Promise<T>((resolve) => (settle = resolve));
      return { promise, settle };
    },
  };
}

export const flush = async () => {
  for (let n = 0; n < 8; n += 1) await new Promise<void>((resolve) => setTimeout(resolve, 0));
};

export function buttonNamed(root: ParentNode, name: string | RegExp): HTMLButtonElement {
  const found = [...root.querySelectorAll('button')].find((b) =>
    typeof name === 'string' ? b.textContent === name : name.test(b.textContent ?? ''));
  if (!found) throw new Error(`no button ${String(name)}`);
  return found;
}

export function type(field: HTMLInputElement | HTMLTextAreaElement, text: string): void {
  field.value = text;
  field.dispatchEvent(new Event('input'));
}
