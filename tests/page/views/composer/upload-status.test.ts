// @vitest-environment happy-dom
// The composer's upload as the page keeps it: a cancel at any step holds, and progress is drawn
// a few times a second however often it comes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { app } from '../../../../page/state/app';
import { DRAW_INTERVAL_MS } from '../../../../page/views/composer/paced-draw';
import { composerBusy, composerUpload, startComposerUpload, type Outcome } from '../../../../page/views/composer/upload-status';
import { deferred, installFakeShell, type FakeShell } from './fake-shell';

const { client, state } = app();
let shell: FakeShell;
const record = () => ({ text: 'hi', title: 'hi', description: 'hi', tags: '', exclusive: false });
const seedBody = JSON.stringify({ id: 's1', owner: 'ann', likes: 0, views: 0, comments: 0, qav_earned: 0 });

beforeEach(async () => {
  shell = installFakeShell();
  client.baseUrl = 'http://127.0.0.1:8100';
  await state.begin('ann', 'token-a', false);
});

afterEach(() => {
  state.clear();
  delete window.__QAV__;
});

describe('the composer upload', () => {
  it('cancelled while its thumbnail is made never starts, yet tells the native side', async () => {
    const thumbnail = deferred<Uint8Array | null>();
    const outcomes: Outcome[] = [];
    const done = startComposerUpload({ file: null, targets: [], thumbnail: () => thumbnail.promise, record }, null, (o) => outcomes.push(o));
    const upload = composerUpload()!;
    expect([composerBusy(), upload.stage]).toEqual([true, 'thumbnail']);
    upload.cancel();
    thumbnail.resolve(new Uint8Array([1]));
    await done;
    expect(shell.called('upload_seed')).toEqual([]);
    expect(shell.called('cancel_upload')).toEqual([{ uploadId: upload.id }]);
    expect(outcomes).toMatchObject([{ error: { status: -1, message: 'Upload cancelled.' } }]);
    expect(composerBusy()).toBe(false);
  });

  it('posts without a thumbnail when making one throws at once', async () => {
    shell.handlers.upload_seed = () => ({ status: 201, body: seedBody });
    const outcomes: Outcome[] = [];
    const undecodable = () => {
      throw new DOMException('The source image could not be decoded.', 'InvalidStateError');
    };
    await startComposerUpload({ file: null, targets: [], thumbnail: undecodable, record }, null, (o) => outcomes.push(o));
    expect(shell.called('upload_seed')).toHaveLength(1);
    expect(outcomes).toHaveLength(1);
    expect(outcomes[0]).not.toHaveProperty('error');
  });

  it('draws progress a few times a second with the latest report, and not after the upload ended', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
    try {
      const answer = deferred<unknown>();
      shell.handlers.upload_seed = () => answer.promise;
      const drawn: number[] = [];
      const watcher = { progress: () => drawn.push(composerUpload()!.sent), done: () => true };
      const done = startComposerUpload({ file: null, targets: [], thumbnail: null, record }, watcher, () => {});
      await vi.advanceTimersByTimeAsync(20);
      const args = shell.called('upload_seed')[0]!;
      const burst = (from: number) => {
        for (let sent = from; sent < from + 100; sent += 1) shell.progress(args, { sent, total: 1000 });
      };
      expect(drawn).toEqual([0]);
      burst(1);
      await vi.advanceTimersByTimeAsync(DRAW_INTERVAL_MS - 50);
      expect(drawn).toEqual([0]);
      await vi.advanceTimersByTimeAsync(100);
      expect(drawn).toEqual([0, 100]);
      burst(901);
      shell.progress(args, { sent: 1000, total: 1000 });
      await vi.advanceTimersByTimeAsync(DRAW_INTERVAL_MS + 20);
      expect(drawn).toEqual([0, 100, 1000]);
      shell.progress(args, { sent: 1000, total: 1000 });
      answer.resolve({ status: 201, body: seedBody });
      await done;
      await vi.advanceTimersByTimeAsync(10 * DRAW_INTERVAL_MS);
      expect(drawn).toEqual([0, 100, 1000]);
    } finally {
      vi.useRealTimers();
    }
  });
});
