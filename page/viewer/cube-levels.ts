// A cube map read back from one WebGL context, made into the levels of a cube texture for another.
import { DataUtils } from 'three';

export interface CubeLevel {
  data: Uint16Array;
  width: number;
  height: number;
}

export interface CubeFace {
  width: number;
  height: number;
  mipmaps: CubeLevel[];
}

/** One level down: every 2×2 block of RGBA half floats averaged into one texel. */
export function halveLevel(level: Uint16Array, size: number): Uint16Array {
  const half = size >> 1;
  const out = new Uint16Array(half * half * 4);
  const at = (x: number, y: number, channel: number) => DataUtils.fromHalfFloat(level[(y * size + x) * 4 + channel]!);
  for (let y = 0; y < half; y += 1) {
    for (let x = 0; x < half; x += 1) {
      for (let channel = 0; channel < 4; channel += 1) {
        const sum = at(2 * x, 2 * y, channel) + at(2 * x + 1, 2 * y, channel) + at(2 * x, 2 * y + 1, channel) + at(2 * x + 1, 2 * y + 1, channel);
        out[(y * half + x) * 4 + channel] = DataUtils.toHalfFloat(sum / 4);
      }
    }
  }
  return out;
}

function mirrorRows(level: Uint16Array, size: number): Uint16Array {
  const out = new Uint16Array(level.length);
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) out.set(level.subarray((y * size + x) * 4, (y * size + x) * 4 + 4), (y * size + size - 1 - x) * 4);
  }
  return out;
}

/**
 * The faces of a cube render target (+X, −X, +Y, −Y, +Z, −Z, as readPixels gives them) as the faces
 * of a cube texture with every level down to 1×1. The renderer samples a cube texture mirrored in x
 * against a render target (the convention of cube images), so +X and −X trade places and every row
 * is reversed: both then show the same room the same way round.
 */
export function cubeTextureFaces(faces: Uint16Array[], size: number): CubeFace[] {
  return [1, 0, 2, 3, 4, 5].map((index) => {
    const mipmaps: CubeLevel[] = [];
    let data = mirrorRows(faces[index]!, size);
    for (let width = size; width >= 1; width >>= 1) {
      mipmaps.push({ data, width, height: width });
      if (width > 1) data = halveLevel(data, width);
    }
    return { width: size, height: size, mipmaps };
  });
}
