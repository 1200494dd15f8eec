// Thumbnails made in the page: a photo, a video frame or a 3D view scaled to at most 512 pixels and
// encoded as JPEG, so the post shows a picture before the node has made its own.
import { readPickedStart, type PickedFile } from '../../native/files';
import { firstSample, type FirstSample } from './mp4-sample';

export const PHOTO_QUALITY = 0.82;
export const MODEL_QUALITY = 0.85;
/** The longest side of a thumbnail, in pixels. */
export const THUMBNAIL_MAX_SIDE = 512;
const FIRST_FRAME_TIMEOUT_MS = 15_000;
/** How much of a batch video's start is read for its first frame: its index and first pictures. */
export const VIDEO_START_BYTES = 4 * 1024 * 1024;

/** Makes a thumbnail when the post goes out; null when it can't, and the post goes without one. */
export type ThumbnailMaker = () => Promise<Uint8Array | null>;

export async function blobBytes(blob: Blob | null): Promise<Uint8Array | null> {
  return blob ? new Uint8Array(await blob.arrayBuffer()) : null;
}

export function canvasThumbnail(source: CanvasImageSource, width: number, height: number, quality: number): Promise<Uint8Array | null> {
  const scale = Math.min(1, THUMBNAIL_MAX_SIDE / Math.max(width, height, 1));
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(width * scale));
  canvas.height = Math.max(1, Math.round(height * scale));
  // Drawn once and read back at once: a canvas in memory spares the GPU upload and the read-back,
  // which under software rendering cost more than the drawing.
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) return Promise.resolve(null);
  context.drawImage(source, 0, 0, canvas.width, canvas.height);
  return new Promise((resolve) => canvas.toBlob((blob) => {
    // The pixels go now rather than whenever the canvas is collected: a batch makes one per video.
    canvas.width = canvas.height = 0;
    resolve(blobBytes(blob));
  }, 'image/jpeg', quality));
}

/** How long a post waits for a preview player that has no picture yet. */
export const FRAME_WAIT_MS = 3000;

// Resolves once the player has a picture to draw, or when it fails or takes too long.
function pictureOf(player: HTMLVideoElement): Promise<void> {
  if (player.readyState >= 2) return Promise.resolve();
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      player.removeEventListener('loadeddata', done);
      player.removeEventListener('error', done);
      resolve();
    };
    const timer = setTimeout(done, FRAME_WAIT_MS);
    player.addEventListener('loadeddata', done);
    player.addEventListener('error', done);
  });
}

/** The frame a player shows, waiting briefly for its first one (a quick Post); null without one. */
export async function frameThumbnail(player: HTMLVideoElement): Promise<Uint8Array | null> {
  await pictureOf(player);
  if (player.readyState < 2 || !player.videoWidth) return null;
  return canvasThumbnail(player, player.videoWidth, player.videoHeight, PHOTO_QUALITY);
}

// Decodes the one sample into its picture; fails on a decoder error, a cancel or a time-out. The
// decoder is always closed, and every frame but the one returned.
async function decodeFrame(sample: FirstSample, signal?: AbortSignal): Promise<VideoFrame> {
  const frames: VideoFrame[] = [];
  let stop = () => {};
  const ended = new Promise<never>((_resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('timed out')), FIRST_FRAME_TIMEOUT_MS);
    const aborted = () => reject(new Error('cancelled'));
    signal?.addEventListener('abort', aborted);
    stop = () => {
      clearTimeout(timer);
      signal?.removeEventListener('abort', aborted);
    };
  });
  const decoder = new VideoDecoder({ output: (frame) => frames.push(frame), error: () => {} });
  try {
    decoder.configure({ codec: sample.codec, description: sample.description, optimizeForLatency: true });
    decoder.decode(new EncodedVideoChunk({ type: 'key', timestamp: 0, data: sample.data }));
    await Promise.race([decoder.flush(), ended]);
    const frame = frames.shift();
    if (!frame) throw new Error("can't decode");
    return frame;
  } finally {
    stop();
    for (const frame of frames) frame.close();
    if (decoder.state !== 'closed') decoder.close();
  }
}

let decoderReady: Promise<unknown> | null = null;

/**
 * Readies the web view's video decoding for the batch thumbnails. The first decoder a page makes
 * sets up the media framework, which takes a second or more and holds the page's main thread
 * meanwhile; the batch page starts it as soon as videos are picked, so it passes while they are
 * checked rather than when the run begins. Asking whether a format is supported is enough.
 */
export function readyVideoDecoder(): Promise<unknown> {
  if (typeof VideoDecoder === 'undefined') return Promise.resolve();
  decoderReady ??= Promise.resolve().then(() => VideoDecoder.isConfigSupported({ codec: 'avc1.42E01E' })).catch(() => null);
  return decoderReady;
}

/**
 * A batch video's thumbnail from its first frame, made from the start of the file alone and
 * decoded without a media player: null when that start doesn't hold an H.264 first frame, or
 * whatever fails, and the node then makes its own. A player per row would set up and tear down a
 * whole playback pipeline for each video, and a teardown while its pipeline still starts up can
 * leave the web view waiting on itself for good.
 */
export async function batchThumbnail(file: PickedFile, signal?: AbortSignal): Promise<Uint8Array | null> {
  if (typeof VideoDecoder === 'undefined') return null;
  try {
    const [start] = await Promise.all([readPickedStart(file.id, VIDEO_START_BYTES), readyVideoDecoder()]);
    const sample = firstSample(start);
    if (!sample || signal?.aborted) return null;
    const frame = await decodeFrame(sample, signal);
    try {
      return await canvasThumbnail(frame, frame.displayWidth, frame.displayHeight, PHOTO_QUALITY);
    } finally {
      frame.close();
    }
  } catch {
    return null;
  }
}
