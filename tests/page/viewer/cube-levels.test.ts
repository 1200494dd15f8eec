import { DataUtils } from 'three';
import { describe, expect, it } from 'vitest';
import { cubeTextureFaces, halveLevel } from '../../../page/viewer/cube-levels';

/** A size×size RGBA half-float level whose texels hold value(x, y) in every channel. */
function level(size: number, value: (x: number, y: number) => number): Uint16Array {
  const out = new Uint16Array(size * size * 4);
  for (let y = 0; y < size; y += 1) for (let x = 0; x < size; x += 1) out.fill(DataUtils.toHalfFloat(value(x, y)), (y * size + x) * 4, (y * size + x) * 4 + 4);
  return out;
}

const texel = (data: Uint16Array, size: number, x: number, y: number) => DataUtils.fromHalfFloat(data[(y * size + x) * 4]!);

describe('a room capture carried to another context', () => {
  it('averages each 2×2 block into the next level', () => {
    const half = halveLevel(level(4, (x, y) => x + 4 * y), 4);
    expect([texel(half, 2, 0, 0), texel(half, 2, 1, 0), texel(half, 2, 0, 1), texel(half, 2, 1, 1)]).toEqual([2.5, 4.5, 10.5, 12.5]);
  });

  it('trades +X for −X, reverses every row, and goes down to 1×1', () => {
    // Face f holds 10·f + x + 2·y at (x, y).
    const faces = cubeTextureFaces([0, 1, 2, 3, 4, 5].map((f) => level(2, (x, y) => 10 * f + x + 2 * y)), 2);
    expect(faces.map((face) => texel(face.mipmaps[0]!.data, 2, 0, 1))).toEqual([13, 3, 23, 33, 43, 53]);
    expect(faces[2]!.mipmaps.map((m) => m.width)).toEqual([2, 1]);
    expect(texel(faces[2]!.mipmaps[1]!.data, 1, 0, 0)).toBe(21.5);
  });
});
