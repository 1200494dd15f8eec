// Thumbnails made in the page: a photo, a video frame or a 3D view scaled to at most 512 pixels and
// encoded as JPEG, so the post shows a picture before the node has made its own.
import { readPicked, type PickedFile } from '../../native/files';
import { registerPlayer, releasePlayer } from '../../ui/players';
import { PREVIEW_MAX_BYTES } from './rules';

export const PHOTO_QUALITY = 0.82;
export const MODEL_QUALITY = 0.85;
const FIRST_FRAME_TIMEOUT_MS = 15_000;

/** Makes a thumbnail when the post goes out; null when it can't, and the post goes without one. */
export type ThumbnailMaker = () => Promise<Uint8Array | null>;

export async function blobBytes(blob: Blob | null): Promise<Uint8Array | null> {
  return blob ? new Uint8Array(await blob.arrayBuffer()) : null;
}

export function canvasThumbnail(source: CanvasImageSource, width: number, height: number, quality: number): Promise<Uint8Array | null> {
  const scale = Math.min(1, 512 / Math.max(width, height, 1));
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(width * scale));
  canvas.height = Math.max(1, Math.round(height * scale));
  const context = canvas.getContext('2d');
  if (!context) return Promise.resolve(null);
  context.drawImage(source, 0, 0, canvas.width, canvas.height);
  return new Promise((resolve) => canvas.toBlob((blob) => resolve(blobBytes(blob)), 'image/jpeg', quality));
}

/** The frame a player shows, once it has one. */
export function frameThumbnail(player: HTMLVideoElement): Promise<Uint8Array | null> {
  if (player.readyState < 2 || !player.videoWidth) return Promise.resolve(null);
  return canvasThumbnail(player, player.videoWidth, player.videoHeight, PHOTO_QUALITY);
}

// Resolves once the player has its first frame; fails when it can't decode or takes too long.
function firstData(player: HTMLVideoElement, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => finish(new Error('timed out')), FIRST_FRAME_TIMEOUT_MS);
    const finish = (error?: Error) => {
      clearTimeout(timer);
      player.removeEventListener('loadeddata', loaded);
      player.removeEventListener('error', failed);
      signal?.removeEventListener('abort', aborted);
      if (error) reject(error);
      else resolve();
    };
    const loaded = () => finish();
    const failed = () => finish(new Error("can't decode"));
    const aborted = () => finish(new Error('cancelled'));
    player.addEventListener('loadeddata', loaded);
    player.addEventListener('error', failed);
    signal?.addEventListener('abort', aborted);
  });
}

/** A batch video's thumbnail from its first frame; null for a big video or whatever fails. */
export async function batchThumbnail(file: PickedFile, signal?: AbortSignal): Promise<Uint8Array | null> {
  if (file.size >= PREVIEW_MAX_BYTES) return null;
  let url = '';
  const player = document.createElement('video');
  try {
    const bytes = await readPicked(file.id, PREVIEW_MAX_BYTES);
    if (signal?.aborted) return null;
    url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: file.mime || 'video/mp4' }));
    player.muted = true;
    player.preload = 'auto';
    registerPlayer(player);
    player.src = url;
    await firstData(player, signal);
    return await frameThumbnail(player);
  } catch {
    return null;
  } finally {
    releasePlayer(player);
    if (url) URL.revokeObjectURL(url);
  }
}
