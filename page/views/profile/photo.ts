// The profile photo: picked (natively inside the app, with a file input in a browser), checked for
// its declared pixel size before it is decoded, and cut to a centred square JPEG.
import { readPicked, pickFile } from '../../native/files';
import { IN_SHELL } from '../../native/flags';
import { el } from '../../ui/dom';
import { imagePixelSize, type PixelSize } from './image-size';

export const PHOTO_SIZE = 512;
export const PHOTO_LIMIT_BYTES = 31_457_280;
export const PHOTO_QUALITY = 0.88;
/** The largest picture decoded: 64 million pixels take 256 MB once decoded. */
export const PHOTO_MAX_PIXELS = 64_000_000;

export const TOO_BIG = 'That image is too big (30 MB at most).';
export const NOT_AN_IMAGE = "That file isn't an image this app can read. Try a JPEG or PNG.";
export const PREPARE_FAILED = "Couldn't prepare the photo.";

/** Where the square comes from in the source picture and how large it is drawn. */
export interface PhotoSquare {
  sx: number;
  sy: number;
  side: number;
  size: number;
}

/** The centred square of a width × height picture, drawn at most PHOTO_SIZE wide and never enlarged. */
export function photoSquare(width: number, height: number): PhotoSquare {
  const side = Math.min(width, height);
  return { sx: (width - side) / 2, sy: (height - side) / 2, side, size: Math.min(PHOTO_SIZE, side) };
}

export type CanvasMaker = () => HTMLCanvasElement;

/** The image's centred square as a JPEG blob. */
export function preparePhoto(image: HTMLImageElement, makeCanvas: CanvasMaker = () => el('canvas')): Promise<Blob> {
  const { sx, sy, side, size } = photoSquare(image.naturalWidth, image.naturalHeight);
  const canvas = makeCanvas();
  canvas.width = size;
  canvas.height = size;
  const context = canvas.getContext('2d');
  if (!context) return Promise.reject(new Error(PREPARE_FAILED));
  context.drawImage(image, sx, sy, side, side, 0, 0, size, size);
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error(PREPARE_FAILED))), 'image/jpeg', PHOTO_QUALITY);
  });
}

/** How much of the file is read to find its pixel size; PNG, GIF and WebP say it in the first bytes. */
const HEAD_BYTES = 1 << 20;

// Only the head is read: a large file is not loaded whole to be refused. A JPEG may carry more
// metadata than that before its frame header, so only a JPEG is read on, which the size limit
// checked before bounds.
async function declaredSize(photo: Blob): Promise<PixelSize | null> {
  const head = new Uint8Array(await photo.slice(0, HEAD_BYTES).arrayBuffer());
  const size = imagePixelSize(head);
  const jpeg = head[0] === 0xff && head[1] === 0xd8;
  if (size || !jpeg || photo.size <= HEAD_BYTES) return size;
  return imagePixelSize(new Uint8Array(await photo.arrayBuffer()));
}

/** Refuses a file whose header declares more pixels than may be decoded, or declares no image at all. */
export async function checkPixelSize(photo: Blob): Promise<void> {
  const size = await declaredSize(photo);
  if (!size || size.width === 0 || size.height === 0) throw new Error(NOT_AN_IMAGE);
  if (size.width * size.height > PHOTO_MAX_PIXELS) {
    throw new Error(`That picture is too large (${size.width} × ${size.height} pixels). Use one of at most 64 megapixels.`);
  }
}

function decode(url: string): Promise<HTMLImageElement> {
  const image = new Image();
  return new Promise((resolve, reject) => {
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(NOT_AN_IMAGE));
    image.src = url;
  });
}

/** The picked photo ready to upload; fails with a message for the user. */
export async function photoFromFile(photo: Blob, makeCanvas?: CanvasMaker): Promise<Blob> {
  // A file picked in a browser has not met the limit the app's own dialog applies.
  if (photo.size > PHOTO_LIMIT_BYTES) throw new Error(TOO_BIG);
  await checkPixelSize(photo);
  const url = URL.createObjectURL(photo);
  try {
    return await preparePhoto(await decode(url), makeCanvas);
  } catch {
    throw new Error(NOT_AN_IMAGE);
  } finally {
    URL.revokeObjectURL(url);
  }
}

function pickInBrowser(): Promise<Blob> {
  return new Promise((resolve) => {
    const input = el('input', { type: 'file', accept: 'image/jpeg,image/png,image/gif,image/webp' });
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      if (file) resolve(file);
    });
    input.click();
  });
}

/** Asks the user for a photo; null when the native dialog was cancelled. */
export async function pickPhoto(): Promise<Blob | null> {
  if (!IN_SHELL) return pickInBrowser();
  const picked = await pickFile('image');
  if (!picked) return null;
  if (picked.size > PHOTO_LIMIT_BYTES) throw new Error(TOO_BIG);
  const bytes = await readPicked(picked.id, PHOTO_LIMIT_BYTES);
  return new Blob([bytes], { type: picked.mime });
}
