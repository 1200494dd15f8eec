// @vitest-environment happy-dom
// The batch page in the shell: duplicates found by the file's identity, a run with a OneDrive video
// fetched just before its upload and one that fails, cancels that hold between steps, and leaving
// during a run.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PickedFile } from '../../../../page/native/files';
import { showRoute } from '../../../../page/shell/navigation';
import { BatchRun, batchBusy } from '../../../../page/views/composer/batch-run';
import '../../../../page/views/composer/index';
import { deferred, inShellAsAnn, type FakeShell } from './fake-shell';

vi.mock('../../../../page/native/flags', () => ({ IN_SHELL: true, IS_ANDROID: false }));

const screen = inShellAsAnn();
let shell: FakeShell;
const MiB = 1024 ** 2;
const video = (id: string, name: string, fields: Partial<PickedFile> = {}): PickedFile =>
  ({ id, name, size: 200 * MiB, mime: 'video/mp4', online_only: false, key: `k-${id}`, ...fields });
const seedBody = (id: string) => JSON.stringify({ id, owner: 'ann', likes: 0, views: 0, comments: 0, qav_earned: 0 });

const centre = screen.centre;
const button = (label: RegExp | string) =>
  [...centre().querySelectorAll('button')].find((b) => (typeof label === 'string' ? b.textContent === label : label.test(b.textContent ?? '')))!;
const statuses = () => [...centre().querySelectorAll('.batch-row .status')].map((s) => s.textContent);
const line = () => centre().querySelector('.batch-line')?.textContent;
const toast = () => document.getElementById('toast')?.textContent;

async function listed(...files: PickedFile[]): Promise<void> {
  shell.handlers.pick_videos = () => files;
  button('Add videos').click();
  await vi.waitFor(() => expect(centre().querySelectorAll('.batch-row').length).toBeGreaterThan(0));
}

beforeEach(() => {
  shell = screen.shell();
  showRoute({ name: 'batch' });
});

afterEach(async () => {
  // The list outlives a run: leaving the page idle is what empties it for the next test.
  await vi.waitFor(() => expect(batchBusy()).toBe(false));
  showRoute({ name: 'wallet' });
});

describe('the batch page', () => {
  it('keeps two videos of one name and size from different folders, and drops a file picked again', async () => {
    await listed(video('f1', 'clip.mp4'), video('f2', 'clip.mp4', { key: 'other-folder' }));
    expect(centre().querySelector('.batch-summary')?.textContent).toBe('2 videos found · 2 to post · 400.0 MB');
    shell.handlers.pick_videos = () => [video('f3', 'clip.mp4', { key: 'k-f1' })];
    button('Add videos').click();
    await vi.waitFor(() => expect(toast()).toBe('Those videos are already in the list.'));
    expect(shell.called('forget_picked')).toEqual([{ id: 'f3' }]);
    expect(button('Post 2 videos').disabled).toBe(false);
  });

  it('fetches an online-only video just before its upload, goes on past a failure, and sums up', async () => {
    await listed(video('f1', 'one.mp4', { online_only: true }), video('f2', 'two_final.mp4'), video('f3', 'three.mp4'));
    expect(statuses()[0]).toBe("200.0 MB · ☁ in OneDrive: downloads when it's posted");
    shell.handlers.make_available = (args) => {
      shell.progress(args, { sent: 100, total: 200 });
      return null;
    };
    shell.handlers.upload_seed = (args) => {
      if (args.fileId === 'f2') throw 'The file changed while it was being read.';
      return { status: 201, body: seedBody(`s-${String(args.fileId)}`) };
    };
    button('Post 3 videos').click();
    await vi.waitFor(() => expect(line()).toBe('2 posted, 1 failed. Press Post again to retry the ones that failed.'));
    expect(shell.calls.filter((c) => c.command === 'make_available' || c.command === 'upload_seed').map((c) => [c.command, c.args.id ?? c.args.fileId]))
      .toEqual([['make_available', 'f1'], ['upload_seed', 'f1'], ['upload_seed', 'f2'], ['upload_seed', 'f3']]);
    expect(shell.called('make_available')[0]!.uploadId).toBe(shell.called('upload_seed')[0]!.uploadId);
    expect(shell.called('upload_seed')[1]).toMatchObject({ title: 'two final', description: '', exclusive: false, teaserSeconds: null });
    expect(statuses()).toEqual(['Posted · View', 'The file changed while it was being read.', 'Posted · View']);
    expect(button('Post 1 video').disabled).toBe(false);
  });

  it('leaves out an online-only video that its check finds too big once downloaded, not to be retried', async () => {
    await listed(video('f1', 'long.mp4', { online_only: true, size: 6 * 1024 * MiB }), video('f2', 'two.mp4'));
    shell.handlers.video_info = () => null;
    shell.handlers.upload_seed = (args) => ({ status: 201, body: seedBody(`s-${String(args.fileId)}`) });
    button('Post 2 videos').click();
    await vi.waitFor(() => expect(line()).toBe('1 posted.'));
    expect(statuses()[0]).toMatch(/^Over 5 GB, and QAV can't read this video's length/);
    const [include] = centre().querySelectorAll<HTMLInputElement>('.batch-row input[type=checkbox]');
    expect([include!.checked, include!.disabled]).toEqual([false, true]);
    expect(shell.called('upload_seed').map((args) => args.fileId)).toEqual(['f2']);
  });

  it("makes the next video's thumbnail while one uploads, but never fetches a OneDrive video early", async () => {
    vi.stubGlobal('VideoDecoder', class {});
    const answer = deferred<unknown>();
    await listed(video('f1', 'one.mp4'), video('f2', 'two.mp4'), video('f3', 'three.mp4', { online_only: true }));
    shell.handlers.upload_seed = (args) => (args.fileId === 'f1' ? answer.promise : { status: 201, body: seedBody(`s-${String(args.fileId)}`) });
    button('Post 3 videos').click();
    await vi.waitFor(() => expect(shell.called('upload_seed')).toHaveLength(1));
    expect(shell.called('read_picked').map((args) => args.id)).toEqual(['f1', 'f2']);
    answer.resolve({ status: 201, body: seedBody('s-f1') });
    await vi.waitFor(() => expect(line()).toBe('3 posted.'));
    expect(shell.calls.filter((c) => ['make_available', 'read_picked'].includes(c.command)).map((c) => `${c.command} ${String(c.args.id)}`))
      .toEqual(['read_picked f1', 'read_picked f2', 'make_available f3', 'read_picked f3']);
    vi.unstubAllGlobals();
  });

  it('draws a row at most a few times a second however often its upload reports progress', async () => {
    const answer = deferred<unknown>();
    await listed(video('f1', 'one.mp4'));
    shell.handlers.upload_seed = () => answer.promise;
    button('Post 1 video').click();
    await vi.waitFor(() => expect(shell.called('upload_seed')).toHaveLength(1));
    const status = centre().querySelector('.batch-row .status')!;
    let drawn = 0;
    new MutationObserver((changes) => (drawn += changes.length)).observe(status, { childList: true, characterData: true, subtree: true });
    const args = shell.called('upload_seed')[0]!;
    for (let sent = 1; sent <= 1000; sent += 1) shell.progress(args, { sent: sent * 262_144, total: 1000 * 262_144 });
    await vi.waitFor(() => expect(statuses()[0]).toBe('Uploading 250.0 MB of 250.0 MB'));
    expect(drawn).toBeLessThanOrEqual(2);
    const bar = centre().querySelector('.batch-row .progress')!;
    expect(bar.classList.contains('shown')).toBe(true);
    answer.resolve({ status: 201, body: seedBody('s1') });
    await vi.waitFor(() => expect(line()).toBe('1 posted.'));
    // Hidden again, but in its place: the page keeps its height from row to row.
    expect([bar.classList.contains('shown'), (bar as HTMLElement).hidden]).toEqual([false, false]);
  });

  it('"Cancel now" while a thumbnail is made posts nothing more and marks the rest as stopped', async () => {
    const read = deferred<ArrayBuffer>();
    vi.stubGlobal('VideoDecoder', class {});
    await listed(video('f1', 'a.mp4', { size: MiB }), video('f2', 'b.mp4'));
    shell.handlers.read_picked = () => read.promise;
    button('Post 2 videos').click();
    await vi.waitFor(() => expect(statuses()[0]).toBe('Making the thumbnail…'));
    button('Cancel now').click();
    read.resolve(new ArrayBuffer(4));
    await vi.waitFor(() => expect(line()).toBe('0 posted, 1 failed (stopped). Press Post again to retry the ones that failed.'));
    expect(shell.called('upload_seed')).toEqual([]);
    expect(shell.called('cancel_upload')).toHaveLength(1);
    expect(statuses()).toEqual(['Upload cancelled.', 'Not posted (stopped)']);
    vi.unstubAllGlobals();
  });

  it('"Cancel now" during a OneDrive download stops it and marks the rest as stopped', async () => {
    const fetch = deferred<unknown>();
    await listed(video('f1', 'a.mp4', { online_only: true }), video('f2', 'b.mp4'));
    shell.handlers.make_available = () => fetch.promise;
    shell.handlers.cancel_upload = () => fetch.reject('Upload cancelled.');
    button('Post 2 videos').click();
    await vi.waitFor(() => expect(statuses()[0]).toBe('Downloading from OneDrive…'));
    button('Cancel now').click();
    await vi.waitFor(() => expect(line()).toBe('0 posted, 1 failed (stopped). Press Post again to retry the ones that failed.'));
    expect(statuses()).toEqual(['Upload cancelled.', 'Not posted (stopped)']);
    expect(shell.called('cancel_upload')[0]!.uploadId).toBe(shell.called('make_available')[0]!.uploadId);
    expect(shell.called('upload_seed')).toEqual([]);
  });

  it('stops the run when the node asks for a verified phone', async () => {
    await listed(video('f1', 'a.mp4'), video('f2', 'b.mp4'));
    shell.handlers.upload_seed = () => ({ status: 403, body: JSON.stringify({ detail: 'Verify your phone to post.' }) });
    button('Post 2 videos').click();
    await vi.waitFor(() => expect(line()).toBe('0 posted, 1 failed (stopped). Press Post again to retry the ones that failed.'));
    expect(statuses()).toEqual(['Verify your phone to post.', 'Not posted (stopped)']);
    expect(document.body.textContent).toContain('Verify my phone');
    expect(shell.called('upload_seed')).toHaveLength(1);
  });

  it('says when a pick found no videos, and Clear list lets every handle go', async () => {
    for (const [mode, toastText] of [['Add folders', 'No videos in that folder (MP4, MOV, WebM, MKV, AVI…).'], ['Add videos', 'No videos picked.']]) {
      shell.handlers.pick_videos = () => [];
      button(mode!).click();
      await vi.waitFor(() => expect(toast()).toBe(toastText));
    }
    await listed(video('f1', 'a.mp4'), video('f2', 'b.mp4'));
    button('Clear list').click();
    expect(shell.called('forget_picked')).toEqual([{ id: 'f1' }, { id: 'f2' }]);
    expect(centre().querySelectorAll('.batch-row')).toHaveLength(0);
  });

  it('left during a run, finishes the video under way and posts no other', async () => {
    const answer = deferred<unknown>();
    await listed(video('f1', 'a.mp4'), video('f2', 'b.mp4'));
    shell.handlers.upload_seed = () => answer.promise;
    button('Post 2 videos').click();
    await vi.waitFor(() => expect(shell.called('upload_seed')).toHaveLength(1));
    showRoute({ name: 'wallet' });
    answer.resolve({ status: 201, body: seedBody('s1') });
    await vi.waitFor(() => expect(batchBusy()).toBe(false));
    showRoute({ name: 'batch' });
    expect(statuses()).toEqual(['Posted · View', 'Not posted (stopped)']);
    expect(line()).toBe('1 posted (stopped).');
    expect(shell.called('upload_seed')).toHaveLength(1);
  });
});

describe('the overall progress of a run', () => {
  it('counts files done, bytes of the whole, the rate and the time left', async () => {
    const clock = vi.spyOn(performance, 'now').mockReturnValue(0);
    const rows = [10, 20, 30].map((size) => ({ file: { size: size * MiB } })) as never[];
    const run = new BatchRun(rows);
    expect(run.overall()).toBe('0 of 3 done · 0 B of 60.0 MB');
    clock.mockReturnValue(10_000);
    run.rowDone(rows[0]!);
    run.sent(10 * MiB);
    expect(run.overall()).toBe('1 of 3 done · 20.0 MB of 60.0 MB · 2.0 MB/s · about 20 s left');
    clock.mockReturnValue(30_000);
    expect(run.overall()).toContain('about 1 min 00 s left');
    run.draw.cancel();
  });
});
