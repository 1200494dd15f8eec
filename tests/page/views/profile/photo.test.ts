// @vitest-environment happy-dom
// The profile photo: its centred square, and pictures refused by their declared size before decoding.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { imagePixelSize } from '../../../../page/views/profile/image-size';
import {
  NOT_AN_IMAGE, PHOTO_LIMIT_BYTES, PREPARE_FAILED, TOO_BIG, checkPixelSize, photoFromFile, photoSquare, preparePhoto,
} from '../../../../page/views/profile/photo';
import { profileChanged } from '../../../../page/views/profile/index';

const be32 = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const le16 = (n: number) => [n & 255, (n >>> 8) & 255];
const le24 = (n: number) => [n & 255, (n >>> 8) & 255, (n >>> 16) & 255];
const bytes = (...parts: (number[] | string)[]) =>
  new Uint8Array(parts.flatMap((part) => (typeof part === 'string' ? [...part].map((c) => c.charCodeAt(0)) : part)));

const png = (w: number, h: number) => bytes([0x89], 'PNG\r\n\x1a\n', be32(13), 'IHDR', be32(w), be32(h), [8, 6, 0, 0, 0]);
// A GIF's image descriptor: a frame of w × h at (0, 0), without a colour table of its own, then
// its LZW code size and one data sub-block.
const frame = (w: number, h: number) => bytes([0x2c], le16(0), le16(0), le16(w), le16(h), [0], [8, 2, 0x4c, 0x01, 0]);
// A GIF of a w × h screen with a two-colour global table, followed by `rest`.
const gif = (w: number, h: number, ...rest: Uint8Array[]) =>
  bytes('GIF89a', le16(w), le16(h), [0x80, 0, 0], [0, 0, 0, 255, 255, 255], ...rest.map((part) => [...part]));
const comment = bytes([0x21, 0xfe, 5], 'hello', [0]);
// A JPEG with an APP0 segment before its frame header.
const jpeg = (w: number, h: number) =>
  bytes([0xff, 0xd8, 0xff, 0xe0, 0, 16], 'JFIF\0', [1, 1, 0, 0, 1, 0, 1, 0, 0],
    [0xff, 0xc2, 0, 17, 8, h >> 8, h & 255, w >> 8, w & 255, 3], new Array(12).fill(0));
const webpLossy = (w: number, h: number) =>
  bytes('RIFF', [0, 0, 0, 0], 'WEBPVP8 ', [0, 0, 0, 0], [0, 0, 0], [0x9d, 0x01, 0x2a], le16(w | (1 << 14)), le16(h | (2 << 14)));
const webpLossless = (w: number, h: number) => {
  const bits = (w - 1) | ((h - 1) << 14);
  return bytes('RIFF', [0, 0, 0, 0], 'WEBPVP8L', [0, 0, 0, 0], [0x2f], [bits & 255, (bits >>> 8) & 255, (bits >>> 16) & 255, (bits >>> 24) & 255], [0, 0, 0, 0, 0]);
};
const webpX = (w: number, h: number) => bytes('RIFF', [0, 0, 0, 0], 'WEBPVP8X', [10, 0, 0, 0, 0, 0, 0, 0], le24(w - 1), le24(h - 1), [0, 0]);

describe('imagePixelSize', () => {
  it.each([
    ['PNG', png(30000, 30000), { width: 30000, height: 30000 }],
    ['GIF', gif(640, 480, frame(640, 480)), { width: 640, height: 480 }],
    ['GIF with a 1 × 1 screen and a 30000 × 30000 first frame', gif(1, 1, frame(30000, 30000)), { width: 30000, height: 30000 }],
    ['GIF with a huge frame after a small one and a comment', gif(64, 64, frame(64, 64), comment, frame(40000, 20)), { width: 40000, height: 64 }],
    ['GIF whose first frame is not in the bytes read', gif(64, 64, comment), null],
    ['JPEG after an APP0 segment', jpeg(4000, 3000), { width: 4000, height: 3000 }],
    ['extended WebP', webpX(16383, 200), { width: 16383, height: 200 }],
    ['lossy WebP, its scaling bits ignored', webpLossy(640, 480), { width: 640, height: 480 }],
    ['lossless WebP', webpLossless(16384, 3000), { width: 16384, height: 3000 }],
    ['a text file', bytes('hello, this is not a picture at all'), null],
    ['a cut-off JPEG', bytes([0xff, 0xd8, 0xff, 0xe0, 0, 16, 1]), null],
  ])('%s', (_kind, file, size) => {
    expect(imagePixelSize(file)).toEqual(size);
  });
});

describe('checkPixelSize', () => {
  afterEach(() => vi.restoreAllMocks());

  it('refuses a small file that declares a huge picture, and one that declares none', async () => {
    const bomb = new Blob([png(30000, 30000)]);
    expect(bomb.size).toBeLessThan(100);
    await expect(checkPixelSize(bomb)).rejects.toThrow('That picture is too large (30000 × 30000 pixels). Use one of at most 64 megapixels.');
    await expect(checkPixelSize(new Blob([bytes('plain text')]))).rejects.toThrow(NOT_AN_IMAGE);
    await expect(checkPixelSize(new Blob([jpeg(8000, 8000)]))).resolves.toBeUndefined();
  });

  it('reads only the head of a large file, and on past it only for a JPEG', async () => {
    const sizesRead: number[] = [];
    const arrayBuffer = Blob.prototype.arrayBuffer;
    vi.spyOn(Blob.prototype, 'arrayBuffer').mockImplementation(function (this: Blob) {
      sizesRead.push(this.size);
      return arrayBuffer.call(this);
    });
    const exif = bytes([0xff, 0xe1, 0xff, 0xff], new Array(0xfffd).fill(0));
    const tail = new Uint8Array(3 << 20);
    await expect(checkPixelSize(new Blob([png(30000, 30000), tail]))).rejects.toThrow('That picture is too large (30000 × 30000 pixels).');
    await expect(checkPixelSize(new Blob([bytes('plain text'), tail]))).rejects.toThrow(NOT_AN_IMAGE);
    // A JPEG whose frame header comes after more than a megabyte of metadata.
    const big = new Blob([jpeg(9000, 9000).slice(0, 2), ...new Array(20).fill(exif), jpeg(9000, 9000).slice(2)]);
    await expect(checkPixelSize(big)).rejects.toThrow('That picture is too large (9000 × 9000 pixels).');
    expect(sizesRead).toEqual([1 << 20, 1 << 20, 1 << 20, big.size]);
  });

  it('refuses a huge picture before anything is decoded, and a file over the limit before anything is read', async () => {
    const decode = vi.spyOn(URL, 'createObjectURL');
    await expect(photoFromFile(new Blob([png(30000, 30000)]))).rejects.toThrow('That picture is too large');
    expect(decode).not.toHaveBeenCalled();
    const huge = { size: PHOTO_LIMIT_BYTES + 1, slice: vi.fn(), arrayBuffer: vi.fn() };
    await expect(photoFromFile(huge as unknown as Blob)).rejects.toThrow(TOO_BIG);
    expect([huge.slice, huge.arrayBuffer, decode].map((read) => read.mock.calls.length)).toEqual([0, 0, 0]);
  });
});

describe('preparePhoto', () => {
  it.each([
    [4000, 3000, { sx: 500, sy: 0, side: 3000, size: 512 }],
    [3000, 4000, { sx: 0, sy: 500, side: 3000, size: 512 }],
    [300, 200, { sx: 50, sy: 0, side: 200, size: 200 }],
    [512, 512, { sx: 0, sy: 0, side: 512, size: 512 }],
  ])('%i × %i draws the centred square %o', (width, height, square) => {
    expect(photoSquare(width, height)).toEqual(square);
  });

  function fakeCanvas(blob: Blob | null) {
    const drawn: unknown[][] = [];
    const canvas = {
      width: 0, height: 0,
      getContext: () => ({ drawImage: (...args: unknown[]) => drawn.push(args.slice(1)) }),
      toBlob: (done: (b: Blob | null) => void, type: string, quality: number) => {
        drawn.push([type, quality]);
        done(blob);
      },
    };
    return { canvas, drawn, make: () => canvas as unknown as HTMLCanvasElement };
  }

  it('draws the square into a canvas of its size and encodes a JPEG of quality 0.88', async () => {
    const image = { naturalWidth: 4000, naturalHeight: 3000 } as HTMLImageElement;
    const { canvas, drawn, make } = fakeCanvas(new Blob(['x']));
    await expect(preparePhoto(image, make)).resolves.toBeInstanceOf(Blob);
    expect([canvas.width, canvas.height]).toEqual([512, 512]);
    expect(drawn).toEqual([[500, 0, 3000, 3000, 0, 0, 512, 512], ['image/jpeg', 0.88]]);
    await expect(preparePhoto(image, fakeCanvas(null).make)).rejects.toThrow(PREPARE_FAILED);
  });
});

describe('profileChanged', () => {
  const loaded = { username: 'ann', first_name: 'Ann', bio: 'Hi' };
  const typed = (first: string, last: string, bio: string) => ({ first_name: first, last_name: last, bio });
  it.each([
    ['nothing differs', loaded, typed('Ann', '', 'Hi'), false, false],
    ['a blank typed after the bio', loaded, typed('Ann', '', 'Hi '), false, false],
    ['a missing last name got one', loaded, typed('Ann', 'Lee', 'Hi'), false, true],
    ['only the photo', loaded, typed('Ann', '', 'Hi'), true, true],
    ['not loaded yet', null, typed('Ann', 'X', 'Hi'), false, false],
  ])('%s', (_case, profile, fields, photo, changed) => {
    expect(profileChanged(profile, fields, photo)).toBe(changed);
  });
});
