import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NodeClient } from '../../../page/node/client';
import type { NativeUploader, UploadProgress } from '../../../page/node/upload';

/** An answer of upload_seed: the node's status and body, a failure, or a run that lasts until cancelled. */
type Reply = { status: number; body: string } | { fails: string } | 'until cancelled';

// A fake native side: answers upload_seed from a script and feeds each channel two progress steps.
function fakeNative(replies: Reply[]) {
  const calls: Record<string, unknown>[] = [];
  const cancels: unknown[] = [];
  let heardCancel: () => void = () => {};
  const native: NativeUploader = {
    channel: (onmessage: (message: UploadProgress) => void) => ({ onmessage, kind: 'channel', release: () => {} }),
    async invoke<T>(command: string, args: Record<string, unknown>): Promise<T> {
      if (command === 'cancel_upload') {
        cancels.push(args.uploadId);
        heardCancel();
        return null as T;
      }
      expect(command).toBe('upload_seed');
      calls.push(args);
      const channel = args.onProgress as { onmessage: (m: UploadProgress) => void };
      channel.onmessage({ sent: 5, total: 10 });
      channel.onmessage({ sent: 10, total: 10 });
      const reply = replies.shift();
      if (!reply) throw new Error('no reply scripted');
      if (reply === 'until cancelled') {
        await new Promise<void>((resolve) => { heardCancel = resolve; });
        throw 'Upload cancelled.';
      }
      if ('fails' in reply) throw reply.fails;
      return reply as T;
    },
  };
  const client = new NodeClient({ native });
  client.baseUrl = 'http://127.0.0.1:8100';
  client.token = 'tok';
  return { client, calls, cancels };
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

describe('cancelling an upload', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('during the wait between attempts ends it at once, tells the native side, and sends the file no more', async () => {
    const { client, calls, cancels } = fakeNative([{ status: 503, body: '' }, { status: 201, body: seedBody }]);
    const controller = new AbortController();
    const done = client.upload(record, () => {}, 'up1', controller.signal).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(1000);
    controller.abort();
    await vi.advanceTimersByTimeAsync(0);
    expect(await done).toMatchObject({ status: -1, message: 'Upload cancelled.' });
    await vi.runAllTimersAsync();
    expect(calls).toHaveLength(1);
    expect(cancels).toEqual(['up1']);
  });

  it('during an attempt cancels it natively', async () => {
    const { client, calls, cancels } = fakeNative(['until cancelled']);
    const controller = new AbortController();
    const done = client.upload(record, () => {}, 'up1', controller.signal);
    await vi.advanceTimersByTimeAsync(0);
    controller.abort();
    await expect(done).rejects.toMatchObject({ status: -1, message: 'Upload cancelled.' });
    expect([calls.length, cancels]).toEqual([1, ['up1']]);
  });

  it('sent before the command registered its id is said again once it has, so the upload still stops', async () => {
    // Like the native side: an id is known from its first progress report; a cancel for an unknown id is lost.
    let registered = false;
    let stop: () => void = () => {};
    let commandSeen: () => void = () => {};
    const seen = new Promise<void>((resolve) => { commandSeen = resolve; });
    const native: NativeUploader = {
      channel: (onmessage: (message: UploadProgress) => void) => ({ onmessage, release: () => {} }),
      async invoke<T>(command: string, args: Record<string, unknown>): Promise<T> {
        if (command === 'cancel_upload') {
          if (registered) stop();
          return null as T;
        }
        const stopped = new Promise<never>((_, reject) => { stop = () => reject('Upload cancelled.'); });
        commandSeen();
        await seen;
        registered = true;
        (args.onProgress as { onmessage: (m: UploadProgress) => void }).onmessage({ sent: 0, total: 10 });
        return stopped as Promise<T>;
      },
    };
    const client = new NodeClient({ native });
    client.baseUrl = 'http://127.0.0.1:8100';
    client.token = 'tok';
    const controller = new AbortController();
    const done = client.upload(record, () => {}, 'up1', controller.signal);
    controller.abort();
    await expect(done).rejects.toMatchObject({ status: -1, message: 'Upload cancelled.' });
  });

  it('before it starts sends nothing; after it ended sends no cancel', async () => {
    const { client, calls, cancels } = fakeNative([{ status: 201, body: seedBody }]);
    const early = new AbortController();
    early.abort();
    await expect(client.upload(record, () => {}, 'up1', early.signal)).rejects.toMatchObject({ status: -1, message: 'Upload cancelled.' });
    const late = new AbortController();
    await client.upload(record, () => {}, 'up2', late.signal);
    late.abort();
    expect([calls.length, cancels]).toEqual([1, []]);
  });
});

describe('the progress channel', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('outside the desktop app a post fails with a NodeError', async () => {
    vi.resetModules();
    const { NodeClient: Client } = await import('../../../page/node/client');
    const { NodeError } = await import('../../../page/node/errors');
    const client = new Client();
    client.token = 'tok';
    const failure = await client.upload({ text: 'hi', title: 'hi', description: '', tags: '', exclusive: false }, () => {}, 'up1')
      .catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(NodeError);
    expect(failure).toMatchObject({ status: -1, message: 'Posting needs the desktop app.' });
  });

  it('is released when the bridge refuses the call, and left to the native side when the call went through', async () => {
    const released: number[] = [];
    let channels = 0;
    const refusals = ['Command upload_seed is not allowed', null];
    const bridge = {
      channel: () => (channels += 1),
      release: (id: number) => released.push(id),
      invoke: async () => {
        const refusal = refusals.shift();
        if (refusal) throw refusal;
        return { status: 201, body: seedBody };
      },
    };
    vi.resetModules();
    vi.stubGlobal('window', { __QAV__: bridge });
    const { NodeClient: Client } = await import('../../../page/node/client');
    const client = new Client();
    client.token = 'tok';
    await expect(client.upload(record, () => {}, 'up1')).rejects.toMatchObject({ status: -1, message: 'Command upload_seed is not allowed' });
    expect(released).toEqual([1]);
    await client.upload(record, () => {}, 'up2');
    expect(released).toEqual([1]);
  });
});
