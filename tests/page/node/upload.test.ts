import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NodeClient } from '../../../page/node/client';
import type { NativeUploader, UploadProgress } from '../../../page/node/upload';

type Reply = { status: number; body: string } | { fails: string };

// A fake native side: answers upload_seed from a script and feeds each channel two progress steps.
function fakeNative(replies: Reply[]) {
  const calls: Record<string, unknown>[] = [];
  const native: NativeUploader = {
    channel: (onmessage: (message: UploadProgress) => void) => ({ onmessage, kind: 'channel' }),
    async invoke<T>(command: string, args: Record<string, unknown>): Promise<T> {
      expect(command).toBe('upload_seed');
      calls.push(args);
      const channel = args.onProgress as { onmessage: (m: UploadProgress) => void };
      channel.onmessage({ sent: 5, total: 10 });
      channel.onmessage({ sent: 10, total: 10 });
      const reply = replies.shift();
      if (!reply) throw new Error('no reply scripted');
      if ('fails' in reply) throw reply.fails;
      return reply as T;
    },
  };
  const client = new NodeClient({ native });
  client.baseUrl = 'http://127.0.0.1:8100';
  client.token = 'tok';
  return { client, calls };
}

const record = { fileId: 'f1', title: 'T', description: 'D', tags: 'a,b', exclusive: false, teaserSeconds: 7 };
const seedBody = JSON.stringify({ id: 's1', owner: 'ann', desc: 'from desc', likes: 0, views: 0, comments: 0, qav_earned: 0 });

describe('upload', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('retries 503 twice, 2 s and then 6 s later, and succeeds on the third attempt', async () => {
    const { client, calls } = fakeNative([{ status: 503, body: '' }, { status: 503, body: '' }, { status: 200, body: seedBody }]);
    let settled = false;
    const done = client.upload(record, () => {}, 'up1').finally(() => { settled = true; });
    await vi.advanceTimersByTimeAsync(1999);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(5999);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    const { result, attempts } = await done;
    expect(settled).toBe(true);
    expect(attempts).toBe(3);
    expect(result).toMatchObject({ id: 's1', description: 'from desc' });
    expect(new Set(calls.map((c) => c.uploadId))).toEqual(new Set(['up1']));
  });

  it.each([
    ['three 503s fail with the 5xx message', [503, 503, 503], 3, { status: 503, message: 'The node had a problem (HTTP 503). Try again later.' }],
    ['no connection is retried like a 5xx', [0, 0, 0], 3, { status: 0 }],
    ['429 is retried', [429, 429, 429], 3, { status: 429 }],
    ['400 fails at once', [400], 1, { status: 400, message: 'The node rejected the request.' }],
    ['413 has its own message', [413], 1, { status: 413, message: 'The file is too big for the node.' }],
  ])('%s', async (_name, statuses, attempts, expected) => {
    const { client, calls } = fakeNative(statuses.map((status) => ({ status, body: '' })));
    const done = client.upload(record, () => {}, 'up1').catch((error: unknown) => error);
    await vi.runAllTimersAsync();
    expect(await done).toMatchObject(expected);
    expect(calls).toHaveLength(attempts);
  });

  it('a failing command is status -1 with its text and is not retried', async () => {
    const { client, calls } = fakeNative([{ fails: 'The upload was cancelled.' }]);
    await expect(client.upload(record, () => {}, 'up1')).rejects.toMatchObject({ status: -1, message: 'The upload was cancelled.' });
    expect(calls).toHaveLength(1);
  });

  it('a 401 ends the login; the node\'s own words are kept with the raw body as detail', async () => {
    const body = JSON.stringify({ detail: 'Token expired' });
    const { client } = fakeNative([{ status: 401, body }]);
    const expired = vi.fn();
    client.onUnauthorized = expired;
    await expect(client.upload(record, () => {}, 'up1')).rejects.toMatchObject({ status: 401, message: 'Token expired', detail: body });
    expect(expired).toHaveBeenCalledTimes(1);
  });

  it('a 2xx answer that is not a seed is an unexpected response', async () => {
    const { client } = fakeNative([{ status: 200, body: 'OK' }]);
    await expect(client.upload(record, () => {}, 'up1')).rejects.toMatchObject({ status: 200, message: 'Unexpected response from the node.' });
  });

  it('passes the command its arguments and the progress through', async () => {
    const { client, calls } = fakeNative([{ status: 201, body: seedBody }, { status: 201, body: seedBody }]);
    const progress: Array<[number, number]> = [];
    await client.upload(record, (sent, total) => progress.push([sent, total]), 'up1');
    const thumbnail = new Uint8Array([255, 216, 0]);
    await client.upload({ text: 'hello', title: 'hello', description: '', tags: '', exclusive: true, teaserSeconds: 7, thumbnail }, () => {}, 'up2');
    expect(progress).toEqual([[5, 10], [10, 10]]);
    const { onProgress, ...first } = calls[0] ?? {};
    expect(onProgress).toMatchObject({ kind: 'channel' });
    expect(first).toEqual({
      uploadId: 'up1', baseUrl: 'http://127.0.0.1:8100', token: 'tok', fileId: 'f1', text: null, title: 'T',
      description: 'D', tags: 'a,b', exclusive: false, teaserSeconds: null, thumbnail: null,
    });
    expect(calls[1]).toMatchObject({ fileId: null, text: 'hello', exclusive: true, teaserSeconds: 7, thumbnail: [255, 216, 0] });
  });
});
