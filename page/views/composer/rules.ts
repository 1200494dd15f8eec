// What the node takes and how big a video will be once the node has optimised it: the checks both
// the composer and the batch run before anything is uploaded, so the user learns at once.
import type { PickedFile, VideoInfo } from '../../native/files';
import { IS_ANDROID } from '../../native/flags';
import { formatBytes } from '../../ui/format';

const GiB = 1024 ** 3;
const MiB = 1024 ** 2;
export const POST_LIMIT_BYTES = 5 * GiB;
export const VIDEO_LIMIT_BYTES = 8 * GiB;
export const ZIP_LIMIT_BYTES = 4000 * MiB;
/** The node's multipart overhead allowance: a file this close to a limit does not fit. */
export const FORM_ALLOWANCE_BYTES = 65_536;
export const AUDIO_KBPS = 192;
export const PREVIEW_LENGTHS = [5, 10, 30] as const;
export const PREVIEW_MAX_BYTES = (IS_ANDROID ? 40 : 120) * MiB;
export const IMAGE_PREVIEW_MAX_BYTES = 40 * MiB;

const POST_LIMIT = `${POST_LIMIT_BYTES / GiB} GB`;

/** Target video bitrates (kbit/s) by the picture's smaller side. */
export const BITRATE_LADDER: ReadonlyArray<readonly [number, number]> = [
  [720, 5000],
  [1080, 10000],
  [1440, 16000],
  [2160, 35000],
  [1_000_000, 60000],
];

export const PAGE_VIDEO_EXTENSIONS = ['mp4', 'mov', 'webm', 'mkv', 'avi', 'wmv', 'flv'];

type Named = Pick<PickedFile, 'name' | 'mime'>;

/** The text after the last "." of a name, lower-cased; the whole name when it has none. */
export function fileExt(name: string): string {
  return name.slice(name.lastIndexOf('.') + 1).toLowerCase();
}

export function isVideoFile(file: Named): boolean {
  return file.mime.startsWith('video/') || PAGE_VIDEO_EXTENSIONS.includes(fileExt(file.name));
}
export const isImageFile = (file: Named) => file.mime.startsWith('image/');
export const isModelFile = (file: Named) => ['glb', 'gltf'].includes(fileExt(file.name));
export const isZipFile = (file: Named) => fileExt(file.name) === 'zip';

/** The name without its last extension. */
export function baseName(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

export function targetKbps(width: number, height: number): number {
  const side = Math.min(width, height);
  return (BITRATE_LADDER.find(([bound]) => bound >= side) ?? BITRATE_LADDER[BITRATE_LADDER.length - 1]!)[1];
}

/** About how many bytes the video has once the node re-encoded it; a lean video stays as it is. */
export function optimisedSize(info: VideoInfo, size: number): number {
  const target = targetKbps(info.width, info.height);
  if ((size * 8) / 1000 / info.duration <= 1.2 * target) return size;
  return (info.duration * (target + AUDIO_KBPS) * 1000) / 8;
}

/** The export bitrate (Mbit/s, one decimal, rounded down) at which the whole video fits a post. */
export function maxExportMbps(duration: number): number {
  const kbps = (POST_LIMIT_BYTES * 8) / 1000 / Math.max(duration, 1) - AUDIO_KBPS;
  return Math.max(0.1, Math.floor((kbps / 1000) * 10) / 10);
}

export function bitrateTip(info: VideoInfo, estimate: number): string {
  const { duration, width, height } = info;
  const m = maxExportMbps(duration);
  const side = Math.min(width, height);
  const extra = m < 3 && side > 720 ? `, and at 720p (1280x720): at this bitrate it looks better than ${side}p` : '';
  return `Tip: lower the bitrate. This video would still be about ${formatBytes(estimate)} after QAV optimises it ` +
    `(${Math.round(duration / 60)} min at ${width}x${height}), and posts can be up to ${POST_LIMIT}. ` +
    `Export it at ${m.toFixed(1)} Mbit/s or less (the video bitrate in your editor's export settings)${extra}. ` +
    'Or split it into parts, then post them.';
}

export interface VideoCheck {
  ok: boolean;
  note: string;
}

/** Whether the node will take this video, and what to tell the user about it. */
export async function checkVideo(file: PickedFile, readInfo: (id: string) => Promise<VideoInfo | null>): Promise<VideoCheck> {
  const size = formatBytes(file.size);
  if (file.size <= POST_LIMIT_BYTES) return { ok: true, note: '' };
  if (file.size > VIDEO_LIMIT_BYTES) {
    return { ok: false, note: `Too big: ${size}. Videos can be uploaded up to ${VIDEO_LIMIT_BYTES / GiB} GB (QAV optimises them to ${POST_LIMIT} or less). Export it smaller, or trim it.` };
  }
  if (file.online_only) return { ok: true, note: `${size}: QAV checks it fits once it's downloaded from OneDrive.` };
  const info = await readInfo(file.id).catch(() => null);
  if (!info || !(info.duration > 0)) {
    return { ok: false, note: `Over ${POST_LIMIT}, and QAV can't read this video's length to work out its optimised size. Export it as MP4 (H.264) under ${POST_LIMIT}, then post it again.` };
  }
  const estimate = optimisedSize(info, file.size);
  if (estimate > POST_LIMIT_BYTES) return { ok: false, note: bitrateTip(info, estimate) };
  return {
    ok: true,
    note: `Over ${POST_LIMIT}: QAV optimises it after it's posted, to about ${formatBytes(estimate)} at the same ${info.width}x${info.height}. A ${size} upload takes a while: keep the app open until it's done.`,
  };
}

/** Whether a file other than a video is over what the node takes. */
export function otherFileTooBig(file: Named & { size: number }): boolean {
  const limit = isZipFile(file) ? ZIP_LIMIT_BYTES : POST_LIMIT_BYTES;
  return file.size + FORM_ALLOWANCE_BYTES > limit;
}

export function tooBigNote(file: Named): string {
  return isZipFile(file)
    ? 'Too big: downloads (.zip) can be up to 4 GB, the most the virus scanner can check.'
    : `Too big: posts can be up to ${POST_LIMIT_BYTES / GiB} GB.`;
}

/** A batch video's title from its file name. */
export function batchTitle(name: string): string {
  return baseName(name).replace(/_+/g, ' ').replace(/\s+/g, ' ').trim().slice(0, 300);
}

/** A failure that OneDrive's advice may help with. */
export function isCloudError(message: string): boolean {
  return /onedrive|cloud file/i.test(message);
}

export const isCancelMessage = (message: string) => /cancel/i.test(message);

/** Whether two picks are the same file: by the native side's identity, else by name and size. */
export function samePicked(a: PickedFile, b: PickedFile): boolean {
  if (a.key && b.key) return a.key === b.key;
  return a.name === b.name && a.size === b.size;
}
