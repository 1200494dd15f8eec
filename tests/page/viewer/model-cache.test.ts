import { describe, expect, it } from 'vitest';
import { ModelCache } from '../../../page/viewer/model-cache';

// A cache over a fake download that counts requests and settles when the test says.
function setUp() {
  const requests: { url: string; signal: AbortSignal; resolve(bytes: Uint8Array): void; reject(error: unknown): void }[] = [];
  const cache = new ModelCache(
    (url, signal) =>
      new Promise((resolve, reject) => {
        requests.push({ url, signal, resolve, reject });
        signal.addEventListener('abort', () => reject(signal.reason));
      }),
  );
  const get = async (url: string, signal = new AbortController().signal) => {
    const pending = cache.get(url, signal);
    await Promise.resolve();
    requests.filter((request) => request.url === url).at(-1)?.resolve(new TextEncoder().encode(url));
    return pending;
  };
  return { cache, requests, get };
}

describe('the model file cache', () => {
  it('keeps the three most recently used files', async () => {
    const { cache, requests, get } = setUp();
    for (const url of ['a', 'b', 'c', 'a', 'd']) await get(url);
    expect(cache.urls()).toEqual(['c', 'a', 'd']);
    expect(requests.map((request) => request.url)).toEqual(['a', 'b', 'c', 'd']);
    await get('b');
    expect(requests).toHaveLength(5);
  });

  it('downloads once for views that miss the same file together; one leaving does not stop the other', async () => {
    const { cache, requests } = setUp();
    const leaving = new AbortController();
    const first = cache.get('m.glb', leaving.signal);
    const second = cache.get('m.glb', new AbortController().signal);
    leaving.abort(new DOMException('closed', 'AbortError'));
    await expect(first).rejects.toThrow('closed');
    expect(requests).toHaveLength(1);
    expect(requests[0]!.signal.aborted).toBe(false);
    requests[0]!.resolve(new Uint8Array([1]));
    await expect(second).resolves.toEqual(new Uint8Array([1]));
  });

  it('stops a download nobody waits for, and keeps no failure', async () => {
    const { cache, requests, get } = setUp();
    const only = new AbortController();
    const gone = cache.get('m.glb', only.signal);
    only.abort(new DOMException('closed', 'AbortError'));
    await expect(gone).rejects.toThrow('closed');
    expect(requests[0]!.signal.aborted).toBe(true);
    const failing = cache.get('bad.glb', new AbortController().signal);
    requests[1]!.reject(new Error('Download failed (HTTP 500).'));
    await expect(failing).rejects.toThrow('HTTP 500');
    await get('bad.glb');
    expect(requests.map((request) => request.url)).toEqual(['m.glb', 'bad.glb', 'bad.glb']);
    expect(cache.urls()).toEqual(['bad.glb']);
  });
});
