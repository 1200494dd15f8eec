// The size checks run before an upload: the verdict and words on a video, the estimates behind them,
// and what kind of file a pick is.
import { describe, expect, it, vi } from 'vitest';
import type { PickedFile, VideoInfo } from '../../../../page/native/files';
import {
  batchTitle, bitrateTip, checkVideo, isImageFile, isModelFile, isVideoFile, isZipFile, maxExportMbps, optimisedSize,
  otherFileTooBig, targetKbps,
} from '../../../../page/views/composer/rules';

const GiB = 1024 ** 3;
const video = (size: number, fields: Partial<PickedFile> = {}): PickedFile =>
  ({ id: 'f1', name: 'clip.mp4', size, mime: 'video/mp4', online_only: false, ...fields });
const info = (duration: number, width: number, height: number): VideoInfo => ({ duration, width, height });

const CANT_READ = "Over 5 GB, and QAV can't read this video's length to work out its optimised size. Export it as MP4 (H.264) under 5 GB, then post it again.";

describe('checkVideo', () => {
  it.each<[string, PickedFile, VideoInfo | null, boolean, string, boolean]>([
    ['exactly 5 GiB, without asking its length', video(5 * GiB), null, true, '', false],
    ['one byte over 5 GiB with no readable length', video(5 * GiB + 1), null, false, CANT_READ, true],
    ['over 5 GiB with a length of 0', video(6 * GiB), info(0, 1920, 1080), false, CANT_READ, true],
    ['9 GiB, without asking', video(9 * GiB), null, false,
      'Too big: 9.00 GB. Videos can be uploaded up to 8 GB (QAV optimises them to 5 GB or less). Export it smaller, or trim it.', false],
    ['online-only over 5 GiB, checked after the fetch', video(6 * GiB, { online_only: true }), null, true,
      "6.00 GB: QAV checks it fits once it's downloaded from OneDrive.", false],
    ['6 GiB of 1080p for 60 minutes, optimised to about 4.27 GiB', video(6 * GiB), info(3600, 1920, 1080), true,
      "Over 5 GB: QAV optimises it after it's posted, to about 4.27 GB at the same 1920x1080. A 6.00 GB upload takes a while: keep the app open until it's done.", true],
    ['7.5 GiB of lean 4K for 60 minutes stays too big', video(7.5 * GiB), info(3600, 3840, 2160), false,
      "Tip: lower the bitrate. This video would still be about 7.50 GB after QAV optimises it (60 min at 3840x2160), and posts can be up to 5 GB. Export it at 11.7 Mbit/s or less (the video bitrate in your editor's export settings). Or split it into parts, then post them.", true],
  ])('%s', async (_, file, answer, ok, note, asked) => {
    const readInfo = vi.fn(async () => answer);
    expect(await checkVideo(file, readInfo)).toEqual({ ok, note });
    expect(readInfo).toHaveBeenCalledTimes(asked ? 1 : 0);
  });

  it('treats a failing length reader as no answer', async () => {
    const verdict = await checkVideo(video(6 * GiB), async () => { throw new Error('no reader'); });
    expect(verdict).toEqual({ ok: false, note: CANT_READ });
  });
});

describe('the estimates', () => {
  it.each([[1280, 720, 5000], [720, 1280, 5000], [1920, 1080, 10000], [1921, 1081, 16000], [3840, 2160, 35000], [7680, 4320, 60000]])(
    'targets %i x %i at %i kbit/s', (w, h, kbps) => expect(targetKbps(w, h)).toBe(kbps));

  it('keeps a lean video as it is and re-encodes one above 1.2 times the target', () => {
    const minute = 60;
    // 1080p at exactly 1.2 × 10000 kbit/s for a minute: lean.
    expect(optimisedSize(info(minute, 1920, 1080), (12000 * 1000 * minute) / 8)).toBe(90_000_000);
    expect(optimisedSize(info(minute, 1920, 1080), 90_000_008)).toBe((minute * 10192 * 1000) / 8);
    expect(optimisedSize(info(3600, 1920, 1080), 6 * GiB)).toBe(4_586_400_000);
  });

  it.each([[3600, 11.7], [14400, 2.7], [0, 42949.4], [1e9, 0.1]])('exports a %i s video at most at %f Mbit/s', (d, m) =>
    expect(maxExportMbps(d)).toBe(m));

  it('suggests 720p only when the bitrate is under 3 Mbit/s and the picture is larger', () => {
    const long = bitrateTip(info(14400, 1920, 1080), 7 * GiB);
    expect(long).toContain('(240 min at 1920x1080)');
    expect(long).toContain('Export it at 2.7 Mbit/s or less (the video bitrate in your editor\'s export settings), and at 720p (1280x720): at this bitrate it looks better than 1080p. Or split');
    expect(bitrateTip(info(14400, 1280, 720), 7 * GiB)).toContain('settings). Or split');
  });
});

describe('file classification', () => {
  it.each<[string, string, string]>([
    ['clip.MP4', 'application/octet-stream', 'video'],
    ['clip.flv', 'application/octet-stream', 'video'],
    ['clip.m4v', 'video/mp4', 'video'],
    ['clip.m4v', 'application/octet-stream', 'other'],
    ['photo.jpg', 'image/jpeg', 'image'],
    ['scene.GLB', 'model/gltf-binary', 'model'],
    ['scene.gltf', 'model/gltf+json', 'model'],
    ['kit.Zip', 'application/zip', 'zip'],
    ['zip', 'application/octet-stream', 'zip'],
    ['notes.txt', 'text/plain', 'other'],
  ])('%s (%s) is %s', (name, mime, kind) => {
    const file = { name, mime };
    const kinds = [isVideoFile(file) && 'video', isImageFile(file) && 'image', isModelFile(file) && 'model', isZipFile(file) && 'zip'].filter(Boolean);
    expect(kinds).toEqual(kind === 'other' ? [] : [kind]);
  });

  it('lets a zip and another file come within 64 KiB of their limits and no closer', () => {
    const zipLimit = 4000 * 1024 ** 2;
    expect(otherFileTooBig({ name: 'kit.zip', mime: '', size: zipLimit - 65_536 })).toBe(false);
    expect(otherFileTooBig({ name: 'kit.zip', mime: '', size: zipLimit - 65_535 })).toBe(true);
    expect(otherFileTooBig({ name: 'song.mp3', mime: '', size: zipLimit })).toBe(false);
    expect(otherFileTooBig({ name: 'song.mp3', mime: '', size: 5 * GiB - 65_535 })).toBe(true);
  });

  it.each([['my__holiday_ clip.final.mp4', 'my holiday clip.final'], ['  a\t b  .mov', 'a b'], ['x'.repeat(400) + '.mp4', 'x'.repeat(300)]])(
    'titles %s as "%s"', (name, title) => expect(batchTitle(name)).toBe(title));
});
