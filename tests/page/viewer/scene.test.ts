import { readFileSync } from 'node:fs';
import { BufferAttribute, BufferGeometry, Group, Mesh, PerspectiveCamera } from 'three';
import { describe, expect, it } from 'vitest';
import { overTriangleLimit } from '../../../page/viewer/budget';
import { countTriangles, frameObject } from '../../../page/viewer/scene';
import { rewriteDecoderUrls } from '../../../tools/three-decoders';

function mesh(positions: number, indices?: number): Mesh {
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new BufferAttribute(new Float32Array(positions * 3), 3));
  if (indices !== undefined) geometry.setIndex(new BufferAttribute(new Uint32Array(indices), 1));
  return new Mesh(geometry);
}

describe('a model in the viewer', () => {
  it('counts triangles by index, else by position, over every mesh', () => {
    const root = new Group().add(mesh(4, 6), new Group().add(mesh(9)), mesh(3, 3));
    expect(countTriangles(root)).toBe(2 + 3 + 1);
  });

  it('words the triangle refusal with both numbers in the locale', () => {
    expect(overTriangleLimit(1_500_001)).toBe(`Over the triangle limit (${(1_500_001).toLocaleString()} > ${(1_500_000).toLocaleString()})`);
  });

  it('frames a model from up, right and in front, with planes fitted to its size', () => {
    const camera = new PerspectiveCamera(40, 1, 0.01, 1000);
    const cube = mesh(2);
    cube.geometry.setAttribute('position', new BufferAttribute(new Float32Array([-1, -1, -1, 1, 1, 1]), 3));
    cube.position.set(10, 0, 0);
    const home = frameObject(camera, cube);
    const distance = (Math.sqrt(12) / 2 / Math.sin((20 * Math.PI) / 180)) * 1.3;
    expect(home.target.toArray()).toEqual([10, 0, 0]);
    expect(home.pos.distanceTo(home.target)).toBeCloseTo(distance, 6);
    expect(home.pos.x).toBeGreaterThan(10);
    expect(home.pos.y).toBeGreaterThan(0);
    expect(home.pos.z).toBeGreaterThan(0);
    expect([camera.near, camera.far]).toEqual([distance / 100, distance * 100]);
  });
});

describe('the decoder files the page build emits', () => {
  const loader = (name: string) => readFileSync(`node_modules/three/examples/jsm/loaders/${name}`, 'utf8');

  it('are the Draco WebAssembly build and the Basis transcoder, each once, and no other', () => {
    const code = rewriteDecoderUrls(loader('DRACOLoader.js')) + rewriteDecoderUrls(loader('KTX2Loader.js'));
    const emitted = [...code.matchAll(/from '([^']+)\?url'/g)].map((match) => match[1]);
    expect(emitted.sort()).toEqual([
      '../libs/basis/basis_transcoder.js',
      '../libs/basis/basis_transcoder.wasm',
      '../libs/draco/draco_decoder.wasm',
      '../libs/draco/draco_wasm_wrapper.js',
    ]);
    expect(code).not.toContain('import.meta.url');
  });
});
