// httpFetch inside the shell: the request goes to the HTTP proxy plugin and comes back as a real
// Response. A fake bridge plays the proxy.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

interface Transfer {
  args: Record<string, unknown>;
  parts: Uint8Array[];
  cancelled: string[];
}

function fakeProxy(head: { status: number; headers?: [string, string][] } | string, parts: string[] = [], hold = false) {
  const transfers: Transfer[] = [];
  let releaseSend: () => void = () => {};
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    const transfer = transfers[Number(args.rid) - 1];
    switch (command) {
      case 'plugin:http|fetch':
        transfers.push({ args, parts: parts.map((p) => new TextEncoder().encode(p)), cancelled: [] });
        return transfers.length;
      case 'plugin:http|fetch_send':
        if (hold) await new Promise<void>((resolve) => { releaseSend = resolve; });
        if (typeof head === 'string') throw head;
        return { status: head.status, statusText: 'OK', url: String(transfer?.args.url), headers: head.headers ?? [] };
      case 'plugin:http|fetch_read_body': {
        const part = transfer?.parts.shift();
        return part ? part.buffer.slice(part.byteOffset, part.byteOffset + part.byteLength) : new ArrayBuffer(0);
      }
      case 'plugin:http|fetch_cancel':
      case 'plugin:http|fetch_cancel_body':
        transfer?.cancelled.push(command);
        return null;
      default:
        throw `Command ${command} not found`;
    }
  });
  const bridge = { invoke, channel: () => 1, release: () => {} };
  return { bridge, invoke, transfers, release: () => releaseSend() };
}

async function shellModules(bridge: object) {
  vi.resetModules();
  vi.stubGlobal('window', { __QAV__: bridge });
  const http = await import('../../../page/node/http');
  const sessions = await import('../../../page/state/session-store');
  return { ...http, ...sessions };
}

describe('httpFetch inside the shell', () => {
  beforeEach(() => vi.resetModules());
  afterEach(() => vi.unstubAllGlobals());

  it('sends method, URL, headers and a text body, and streams the body back', async () => {
    const proxy = fakeProxy({ status: 201, headers: [['Content-Type', 'application/json'], ['X-Node', 'a']] }, ['{"ok":', 'true}']);
    const { httpFetch } = await shellModules(proxy.bridge);
    const response = await httpFetch('http://127.0.0.1:8100/x', {
      method: 'POST',
      headers: { Accept: 'application/json', 'Content-Type': 'application/x-www-form-urlencoded' },
      body: 'a=1&b=',
    });
    expect(proxy.transfers[0]?.args).toEqual({
      method: 'POST',
      url: 'http://127.0.0.1:8100/x',
      headers: [['accept', 'application/json'], ['content-type', 'application/x-www-form-urlencoded']],
      body: 'a=1&b=',
      bodyBase64: null,
    });
    expect(response).toBeInstanceOf(Response);
    expect([response.status, response.ok, response.url, response.headers.get('x-node')]).toEqual([201, true, 'http://127.0.0.1:8100/x', 'a']);
    expect(await response.json()).toEqual({ ok: true });
  });

  it('sends form data as base64 multipart with its boundary', async () => {
    const proxy = fakeProxy({ status: 204 });
    const { httpFetch } = await shellModules(proxy.bridge);
    const form = new FormData();
    form.append('avatar', new Blob([new Uint8Array([0, 255, 1])], { type: 'image/jpeg' }), 'avatar.jpg');
    const response = await httpFetch('http://127.0.0.1:8100/users/me/avatar', { method: 'POST', body: form });
    const args = proxy.transfers[0]?.args ?? {};
    const type = (args.headers as [string, string][]).find(([name]) => name === 'content-type')?.[1] ?? '';
    expect(type).toMatch(/^multipart\/form-data; boundary=/);
    const sent = Buffer.from(String(args.bodyBase64), 'base64');
    expect(sent.includes(Buffer.from([0, 255, 1]))).toBe(true);
    expect(sent.toString('latin1')).toContain('filename="avatar.jpg"');
    const read = await new Response(sent, { headers: { 'content-type': type } }).formData();
    const avatar = read.get('avatar') as File;
    expect([avatar.name, avatar.type, [...new Uint8Array(await avatar.arrayBuffer())]]).toEqual(['avatar.jpg', 'image/jpeg', [0, 255, 1]]);
    expect(args.body).toBeNull();
    expect([response.status, await response.text()]).toEqual([204, '']);
  });

  it('a transport failure rejects with a TypeError carrying the reason', async () => {
    const proxy = fakeProxy('error sending request: Connection refused');
    const { httpFetch } = await shellModules(proxy.bridge);
    const failure = await httpFetch('http://127.0.0.1:1/').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(TypeError);
    expect((failure as Error).message).toBe('error sending request: Connection refused');
  });

  it('an abort while waiting cancels the native request and rejects with the signal\'s reason', async () => {
    const proxy = fakeProxy({ status: 200 }, [], true);
    const { httpFetch } = await shellModules(proxy.bridge);
    const controller = new AbortController();
    const pending = httpFetch('http://127.0.0.1:8100/slow', { signal: controller.signal });
    await vi.waitFor(() => expect(proxy.invoke).toHaveBeenCalledWith('plugin:http|fetch_send', { rid: 1 }));
    const reason = new DOMException('gone', 'AbortError');
    controller.abort(reason);
    await expect(pending).rejects.toBe(reason);
    expect(proxy.transfers[0]?.cancelled).toEqual(['plugin:http|fetch_cancel']);
    proxy.release();
    const aborted = new AbortController();
    aborted.abort();
    await expect(httpFetch('http://127.0.0.1:8100/', { signal: aborted.signal })).rejects.toMatchObject({ name: 'AbortError' });
    expect(proxy.transfers).toHaveLength(1);
  });

  it('cancelling the body cancels it natively', async () => {
    const proxy = fakeProxy({ status: 200 }, ['a', 'b', 'c']);
    const { httpFetch } = await shellModules(proxy.bridge);
    const response = await httpFetch('http://127.0.0.1:8100/big');
    const reader = response.body!.getReader();
    await reader.read();
    await reader.cancel();
    expect(proxy.transfers[0]?.cancelled).toEqual(['plugin:http|fetch_cancel_body']);
  });

  it('the session store goes through the secure-store commands under the key "session"', async () => {
    const proxy = fakeProxy({ status: 200 });
    proxy.invoke.mockImplementation(async (command: string) => (command.endsWith('|get') ? 'stored' : null));
    const { loadSession, saveSession, forgetSession } = await shellModules(proxy.bridge);
    expect(await loadSession()).toBe('stored');
    await saveSession('{"token":"t"}');
    await forgetSession();
    expect(proxy.invoke.mock.calls).toEqual([
      ['plugin:secure-store|get', { key: 'session' }],
      ['plugin:secure-store|set', { key: 'session', value: '{"token":"t"}' }],
      ['plugin:secure-store|delete', { key: 'session' }],
    ]);
  });
});

describe('outside the shell', () => {
  it('keeps no session and uses the browser\'s fetch', async () => {
    vi.resetModules();
    const { loadSession, saveSession } = await import('../../../page/state/session-store');
    const { httpFetch } = await import('../../../page/node/http');
    const fetch = vi.fn(async () => new Response('hi'));
    vi.stubGlobal('fetch', fetch);
    try {
      await saveSession('x');
      expect(await loadSession()).toBeNull();
      expect(await (await httpFetch('http://127.0.0.1:8100/')).text()).toBe('hi');
      expect(fetch).toHaveBeenCalledTimes(1);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
