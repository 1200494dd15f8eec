// @vitest-environment happy-dom
// The composer in the shell: a post with its draft, a file swapped while its preview loads, an
// upload that outlives leaving the route, and a pick dialog that must not open on another page.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { PickedFile } from '../../../../page/native/files';
import { showRoute } from '../../../../page/shell/navigation';
import { uploadToShow } from '../../../../page/shell/upload-indicator';
import { playerCount } from '../../../../page/ui/players';
import '../../../../page/views/composer/index';
import { deferred, inShellAsAnn, type FakeShell } from './fake-shell';

vi.mock('../../../../page/native/flags', () => ({ IN_SHELL: true, IS_ANDROID: false }));

const screen = inShellAsAnn();
let shell: FakeShell;
const seedBody = (fields = {}) => JSON.stringify({ id: 's1', owner: 'ann', likes: 0, views: 0, comments: 0, qav_earned: 0, ...fields });
const picked = (id: string, name: string, mime: string, size = 2048): PickedFile => ({ id, name, size, mime, online_only: false });

const centre = screen.centre;
const button = (label: string) => [...centre().querySelectorAll('button')].find((b) => b.textContent === label)!;
const field = (selector: string) => centre().querySelector<HTMLInputElement>(selector)!;
const type = (selector: string, value: string) => {
  field(selector).value = value;
  field(selector).dispatchEvent(new Event('input'));
};
const toast = () => document.getElementById('toast')?.textContent;
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

beforeEach(() => {
  shell = screen.shell();
  localStorage.clear();
});

describe('the composer', () => {
  it('keeps the draft across leaving, posts a text titled by its first line, then clears form and draft', async () => {
    shell.handlers.upload_seed = () => ({ status: 201, body: seedBody() });
    showRoute({ name: 'post' });
    expect(button('Post').disabled).toBe(true);
    type('textarea', '  Hello there\nsecond line ');
    showRoute({ name: 'wallet' });
    showRoute({ name: 'post' });
    expect(field('textarea').value).toBe('  Hello there\nsecond line ');
    showRoute({ name: 'wallet' });
    showRoute({ name: 'post', text: '' }); // how the feed's quick box opens it when empty
    expect(field('textarea').value).toBe('  Hello there\nsecond line ');
    button('Post').click();
    await vi.waitFor(() => expect(centre().querySelector('.posted-head')?.textContent).toBe('Posted!'));
    expect(shell.called('upload_seed')[0]).toMatchObject({ text: 'Hello there\nsecond line', title: 'Hello there', fileId: null, exclusive: false, teaserSeconds: null });
    expect(field('textarea').value).toBe('');
    expect(Object.keys(localStorage).filter((key) => key.startsWith('qav.draft'))).toEqual([]);
  });

  it('gives a file attached while the last one was still loading its preview nothing of that preview', async () => {
    const readA = deferred<ArrayBuffer>();
    const files = [picked('f1', 'holiday.jpg', 'image/jpeg'), picked('f2', 'notes.txt', 'text/plain')];
    shell.handlers.pick_file = () => files.shift();
    shell.handlers.read_picked = (args) => (args.id === 'f1' ? readA.promise : new ArrayBuffer(4));
    shell.handlers.upload_seed = () => ({ status: 201, body: seedBody() });
    const made = vi.spyOn(URL, 'createObjectURL');
    const revoked = vi.spyOn(URL, 'revokeObjectURL');
    showRoute({ name: 'post' });
    button('⊕ Photo or video').click();
    await vi.waitFor(() => expect(shell.called('read_picked')).toHaveLength(1));
    expect(field('input[type=text]').value).toBe('holiday');
    button('✧ 3D model, audio or other file').click();
    await vi.waitFor(() => expect(centre().querySelector('.attached')?.textContent).toContain('notes.txt'));
    readA.resolve(new ArrayBuffer(8));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(centre().querySelectorAll('.attachment img')).toHaveLength(0);
    expect(shell.called('forget_picked')).toEqual([{ id: 'f1' }]);
    for (const [url] of made.mock.results.map((r) => [r.value])) expect(revoked).toHaveBeenCalledWith(url);
    button('Post').click();
    await vi.waitFor(() => expect(shell.called('upload_seed')).toHaveLength(1));
    expect(shell.called('upload_seed')[0]).toMatchObject({ fileId: 'f2', title: 'holiday', thumbnail: null });
  });

  it('shows a running upload again on return, with its progress and cancel, and tells its end wherever the user is', async () => {
    const answer = deferred<unknown>();
    shell.handlers.upload_seed = () => answer.promise;
    showRoute({ name: 'post' });
    type('textarea', 'Long one');
    button('Post').click();
    await vi.waitFor(() => expect(shell.called('upload_seed')).toHaveLength(1));
    showRoute({ name: 'wallet' });
    shell.progress(shell.called('upload_seed')[0]!, { sent: 5120, total: 10240 });
    await nextFrame();
    // From elsewhere the chrome shows it and leads back to the composer; on the composer it does not.
    expect(uploadToShow()).toMatchObject({ text: expect.stringMatching(/^Posting 50%( · about \d+ s left)?$/), route: { name: 'post' } });
    showRoute({ name: 'post' });
    expect(uploadToShow()).toBeNull();
    expect(centre().querySelector('.progress-text')?.textContent).toMatch(/^Uploading 5\.0 KB of 10\.0 KB · 50%( · [\d.]+ [KM]?B\/s · about \d+ s left)?$/);
    expect(button('Cancel upload').closest<HTMLElement>('.upload')!.hidden).toBe(false);
    expect(button('Post').disabled).toBe(true);
    showRoute({ name: 'wallet' });
    answer.resolve({ status: 201, body: seedBody({ first_post_bonus: 5 }) });
    await vi.waitFor(() => expect(toast()).toBe('Posted!'));
    expect(document.querySelector('.burst .amount')?.textContent).toBe('+5 QAVFirst post bonus!');
    showRoute({ name: 'post' });
    expect(button('Cancel upload').closest<HTMLElement>('.upload')!.hidden).toBe(true);
    expect(field('textarea').value).toBe('');
  });

  it('shows the file\'s size from the moment the upload starts, and a text post as starting', async () => {
    const answer = deferred<unknown>();
    shell.handlers.pick_file = () => picked('f1', 'notes.txt', 'text/plain', 10240);
    shell.handlers.upload_seed = () => answer.promise;
    const progress = () => centre().querySelector('.progress-text')?.textContent;
    showRoute({ name: 'post' });
    button('✧ 3D model, audio or other file').click();
    await vi.waitFor(() => expect(centre().querySelector('.attached')?.textContent).toContain('notes.txt'));
    button('Post').click();
    await vi.waitFor(() => expect(shell.called('upload_seed')).toHaveLength(1));
    await nextFrame();
    expect(progress()).toBe('Uploading 0 B of 10.0 KB · 0%');
    answer.resolve({ status: 201, body: seedBody() });
    await vi.waitFor(() => expect(centre().querySelector('.posted-head')?.textContent).toBe('Posted!'));

    const text = deferred<unknown>();
    shell.handlers.upload_seed = () => text.promise;
    type('textarea', 'Just words');
    button('Post').click();
    await vi.waitFor(() => expect(shell.called('upload_seed')).toHaveLength(2));
    await nextFrame();
    expect(progress()).toBe('Starting the upload…');
    text.resolve({ status: 201, body: seedBody() });
    await vi.waitFor(() => expect(button('Post').closest('.composer')!.querySelector<HTMLElement>('.upload')!.hidden).toBe(true));
  });

  it('does not open the route\'s pick dialog once the composer was left', async () => {
    showRoute({ name: 'post', pick: 'media' });
    showRoute({ name: 'wallet' });
    await new Promise((resolve) => setTimeout(resolve, 80));
    expect(shell.called('pick_file')).toEqual([]);
    showRoute({ name: 'post', pick: 'file' });
    await vi.waitFor(() => expect(shell.called('pick_file')).toEqual([{ kind: 'file' }]));
  });

  it('clears and disables "Exclusive" for a photo, and sends a teaser length only for a video', async () => {
    const files = [picked('f1', 'photo.png', 'image/png', 50 * 1024 ** 2), picked('f2', 'clip.mp4', 'video/mp4', 200 * 1024 ** 2)];
    shell.handlers.pick_file = () => files.shift();
    shell.handlers.upload_seed = () => ({ status: 201, body: seedBody() });
    showRoute({ name: 'post' });
    const exclusive = centre().querySelector<HTMLInputElement>('.exclusive input[type=checkbox]')!;
    exclusive.click();
    button('⊕ Photo or video').click();
    await vi.waitFor(() => expect(exclusive.disabled).toBe(true));
    expect(exclusive.checked).toBe(false);
    expect(centre().querySelector('.exclusive-note')?.textContent).toBe('Only videos, text posts and downloads (.zip) can be exclusive.');
    button('⊕ Photo or video').click();
    await vi.waitFor(() => expect(exclusive.disabled).toBe(false));
    exclusive.click();
    centre().querySelector<HTMLInputElement>('input[value="10"]')!.click();
    expect(centre().querySelector('.exclusive-note')?.textContent).toBe('A 10-second preview is public (share it). Only real QAV accounts can watch the full clip.');
    button('Post').click();
    await vi.waitFor(() => expect(shell.called('upload_seed')).toHaveLength(1));
    expect(shell.called('upload_seed')[0]).toMatchObject({ fileId: 'f2', exclusive: true, teaserSeconds: 10, title: 'photo' });
  });

  it('ends a cancelled post muted, a refused one in danger colour, a phone refusal with the phone prompt', async () => {
    const answer = deferred<unknown>();
    shell.handlers.upload_seed = () => answer.promise;
    shell.handlers.cancel_upload = () => answer.reject('Upload cancelled.');
    showRoute({ name: 'post' });
    type('textarea', 'Members only');
    centre().querySelector<HTMLInputElement>('.exclusive input[type=checkbox]')!.click();
    button('Post').click();
    await vi.waitFor(() => expect(shell.called('upload_seed')).toHaveLength(1));
    expect(shell.called('upload_seed')[0]).toMatchObject({ exclusive: true, teaserSeconds: null });
    button('Cancel upload').click();
    const shown = () => centre().querySelector('.result > div');
    await vi.waitFor(() => expect([shown()?.className, shown()?.textContent]).toEqual(['muted', 'Upload cancelled.']));

    for (const [status, detail] of [[400, 'Title too long.'], [403, 'Verify your phone to post.']] as const) {
      shell.handlers.upload_seed = () => ({ status, body: JSON.stringify({ detail }) });
      button('Post').click();
      await vi.waitFor(() => expect([shown()?.className, shown()?.textContent]).toEqual(['danger', detail]));
    }
    expect(document.body.textContent).toContain('Verify my phone');
  });

  it('forgets the file of a failed upload the user left and came back to, and caps a long file name as title', async () => {
    const answer = deferred<unknown>();
    const name = `${'long '.repeat(80)}.mp4`;
    shell.handlers.pick_file = () => picked('f1', name, 'video/mp4', 200 * 1024 ** 2);
    shell.handlers.upload_seed = () => answer.promise;
    showRoute({ name: 'post' });
    button('⊕ Photo or video').click();
    await vi.waitFor(() => expect(field('input[type=text]').value).toHaveLength(300));
    button('Post').click();
    await vi.waitFor(() => expect(shell.called('upload_seed')).toHaveLength(1));
    showRoute({ name: 'wallet' });
    showRoute({ name: 'post' });
    answer.resolve({ status: 400, body: JSON.stringify({ detail: 'No.' }) });
    await vi.waitFor(() => expect(shell.called('forget_picked')).toEqual([{ id: 'f1' }]));
  });

  it('keeps Post off while a video over 5 GB waits for its verdict', async () => {
    const info = deferred<unknown>();
    shell.handlers.pick_file = () => picked('f1', 'long.mp4', 'video/mp4', 6 * 1024 ** 3);
    shell.handlers.video_info = () => info.promise;
    showRoute({ name: 'post' });
    button('⊕ Photo or video').click();
    await vi.waitFor(() => expect(shell.called('video_info')).toHaveLength(1));
    expect(button('Post').disabled).toBe(true);
    info.resolve({ duration: 600, width: 1920, height: 1080 });
    await vi.waitFor(() => expect(button('Post').disabled).toBe(false));
  });

  it('a quick Post waits for the preview player to show its first frame before it uploads', async () => {
    shell.handlers.pick_file = () => picked('f1', 'clip.mp4', 'video/mp4');
    shell.handlers.read_picked = () => new ArrayBuffer(2048);
    shell.handlers.upload_seed = () => ({ status: 201, body: seedBody() });
    showRoute({ name: 'post' });
    button('⊕ Photo or video').click();
    await vi.waitFor(() => expect(centre().querySelector('.attachment video')).not.toBeNull());
    button('Post').click();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(shell.called('upload_seed')).toEqual([]);
    centre().querySelector('.attachment video')!.dispatchEvent(new Event('loadeddata'));
    await vi.waitFor(() => expect(centre().querySelector('.posted-head')?.textContent).toBe('Posted!'));
    expect(playerCount()).toBe(0);
  });
});
