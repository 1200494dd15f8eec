// The pixel size an image file declares in its header, read without decoding it. A file of a few
// kilobytes can declare a picture of billions of pixels; decoding that would exhaust the page's
// memory, so the size is checked first.

export interface PixelSize {
  width: number;
  height: number;
}

const ascii = (bytes: Uint8Array, at: number, text: string) =>
  [...text].every((char, i) => bytes[at + i] === char.charCodeAt(0));
const be16 = (b: Uint8Array, at: number) => (b[at]! << 8) | b[at + 1]!;
const le16 = (b: Uint8Array, at: number) => b[at]! | (b[at + 1]! << 8);
const le24 = (b: Uint8Array, at: number) => le16(b, at) | (b[at + 2]! << 16);
const be32 = (b: Uint8Array, at: number) => ((b[at]! << 24) >>> 0) + (b[at + 1]! << 16) + (b[at + 2]! << 8) + b[at + 3]!;

function pngSize(b: Uint8Array): PixelSize | null {
  if (b.length < 24 || !ascii(b, 12, 'IHDR')) return null;
  return { width: be32(b, 16), height: be32(b, 20) };
}

// The bytes of a colour table announced by a GIF's flags byte.
const colourTable = (flags: number) => (flags & 0x80 ? 3 << ((flags & 7) + 1) : 0);

// Skips a GIF's data sub-blocks (each a length byte and its bytes, ended by a zero length).
function skipSubBlocks(b: Uint8Array, at: number): number {
  while (at < b.length && b[at] !== 0) at += 1 + b[at]!;
  return at + 1;
}

// A GIF's screen size is not the size decoded: a decoder takes a first frame larger than the screen
// as the picture's size (and a GIF87a's first frame always). So every frame within reach counts,
// and a GIF whose first frame is not within reach is refused.
function gifSize(b: Uint8Array): PixelSize | null {
  if (b.length < 13) return null;
  const size = { width: le16(b, 6), height: le16(b, 8) };
  let frames = 0;
  let at = 13 + colourTable(b[10]!);
  while (at < b.length) {
    if (b[at] === 0x21) {
      at = skipSubBlocks(b, at + 2);
    } else if (b[at] === 0x2c && at + 10 <= b.length) {
      size.width = Math.max(size.width, le16(b, at + 5));
      size.height = Math.max(size.height, le16(b, at + 7));
      frames += 1;
      // The frame's own colour table, its LZW code size, then its data.
      at = skipSubBlocks(b, at + 10 + colourTable(b[at + 9]!) + 1);
    } else {
      break;
    }
  }
  return frames > 0 ? size : null;
}

// Start-of-frame markers; C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding) are not frames.
const isFrameMarker = (marker: number) => marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker);

function jpegSize(b: Uint8Array): PixelSize | null {
  let at = 2;
  while (at + 9 < b.length) {
    if (b[at] !== 0xff) return null;
    const marker = b[at + 1]!;
    if (marker === 0xff) {
      at += 1;
      continue;
    }
    if (marker === 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker === 0x01) {
      at += 2;
      continue;
    }
    if (isFrameMarker(marker)) return { width: be16(b, at + 7), height: be16(b, at + 5) };
    at += 2 + be16(b, at + 2);
  }
  return null;
}

function webpSize(b: Uint8Array): PixelSize | null {
  if (b.length < 30) return null;
  if (ascii(b, 12, 'VP8 ')) return { width: le16(b, 26) & 0x3fff, height: le16(b, 28) & 0x3fff };
  if (ascii(b, 12, 'VP8L')) {
    const bits = b[21]! | (b[22]! << 8) | (b[23]! << 16) | (b[24]! << 24);
    return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
  }
  if (ascii(b, 12, 'VP8X')) return { width: le24(b, 24) + 1, height: le24(b, 27) + 1 };
  return null;
}

/** The declared size of a PNG, GIF, JPEG or WebP file, or null when the header is none of those. */
export function imagePixelSize(bytes: Uint8Array): PixelSize | null {
  if (bytes[0] === 0x89 && ascii(bytes, 1, 'PNG')) return pngSize(bytes);
  if (ascii(bytes, 0, 'GIF8')) return gifSize(bytes);
  if (bytes[0] === 0xff && bytes[1] === 0xd8) return jpegSize(bytes);
  if (ascii(bytes, 0, 'RIFF') && ascii(bytes, 8, 'WEBP')) return webpSize(bytes);
  return null;
}
