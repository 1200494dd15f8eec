import { describe, expect, it, vi } from 'vitest';
import { fetchBytes } from '../../../page/node/fetch-bytes';

const MIB = 1_048_576;

function serve(status: number, bytes: Uint8Array<ArrayBuffer>, declared?: number) {
  const fetch = vi.fn(async (_url: string, _init: RequestInit) => {
    const headers = declared === undefined ? undefined : { 'Content-Length': String(declared) };
    return new Response(bytes, { status, headers });
  });
  return fetch;
}

describe('fetchBytes', () => {
  it('gives the bytes and passes only the caller\'s signal', async () => {
    const fetch = serve(200, new Uint8Array([1, 2, 3]));
    const signal = new AbortController().signal;
    expect(await fetchBytes('http://127.0.0.1:8100/m.glb', { signal, maxBytes: 3 }, fetch)).toEqual(new Uint8Array([1, 2, 3]));
    expect(fetch).toHaveBeenCalledWith('http://127.0.0.1:8100/m.glb', { signal });
  });

  it.each([
    [403, 'This is exclusive to the QAV Network.'],
    [404, 'Download failed (HTTP 404).'],
  ])('status %s fails with %j', async (status, message) => {
    await expect(fetchBytes('u', {}, serve(status, new Uint8Array()))).rejects.toMatchObject({ status, message });
  });

  it('refuses a declared size over the limit before reading, and a longer body while reading', async () => {
    await expect(fetchBytes('u', { maxBytes: 64 * MIB }, serve(200, new Uint8Array(4), 64 * MIB + 1)))
      .rejects.toThrow('This file is 65 MB; the limit is 64 MB.');
    await expect(fetchBytes('u', { maxBytes: 3 }, serve(200, new Uint8Array(4))))
      .rejects.toThrow('This file is too big to open here.');
  });

  it('a transport failure is status 0; an abort by the caller is rethrown', async () => {
    const refused = vi.fn(async () => { throw new TypeError('Connection refused'); });
    await expect(fetchBytes('u', {}, refused)).rejects.toMatchObject({ status: 0, detail: 'Connection refused' });
    const controller = new AbortController();
    controller.abort();
    const aborted = vi.fn(async () => { throw controller.signal.reason; });
    await expect(fetchBytes('u', { signal: controller.signal }, aborted)).rejects.toBe(controller.signal.reason);
  });
});
