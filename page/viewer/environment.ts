// The room light every 3D view is lit by. A prefiltered environment (PMREMGenerator) integrates
// hundreds of samples per texel and takes many seconds on a software renderer, once per view since
// views do not share a WebGL context. The room is soft and evenly lit, so averaged mip levels of a
// small cube capture, read by roughness as a prefiltered map's levels are, look the same.
//
// Even the capture costs a second or more there, compiling the room's shaders in each context: the
// first view reads its capture back, and the views that come while any view holds it upload that
// copy instead. The copy goes with the last of them.
import {
  CompressedCubeTexture,
  CubeCamera,
  HalfFloatType,
  LinearFilter,
  LinearMipmapLinearFilter,
  RGBAFormat,
  WebGLCubeRenderTarget,
  type CompressedPixelFormat,
  type CompressedTextureMipmap,
  type CubeTexture,
  type WebGLRenderer,
} from 'three';
import { RoomEnvironment } from 'three/addons/environments/RoomEnvironment.js';
import { cubeTextureFaces, type CubeFace } from './cube-levels';

const SIZE = 128;

export interface Environment {
  readonly texture: CubeTexture | CompressedCubeTexture;
  dispose(): void;
}

interface Shared {
  faces: CubeFace[];
  users: number;
}

let shared: Shared | null = null;

/** The room lighting for this renderer's context; the caller disposes it. */
export function roomEnvironment(renderer: WebGLRenderer): Environment {
  const reused = shared;
  if (reused) {
    const texture = uploaded(reused.faces);
    return hold(reused, texture, () => texture.dispose());
  }
  const target = capture(renderer);
  const faces = readBack(renderer, target);
  if (!faces) return { texture: target.texture, dispose: () => target.dispose() };
  shared = { faces: cubeTextureFaces(faces, SIZE), users: 0 };
  return hold(shared, target.texture, () => target.dispose());
}

function hold(entry: Shared, texture: Environment['texture'], free: () => void): Environment {
  entry.users += 1;
  let held = true;
  return {
    texture,
    dispose: () => {
      if (!held) return;
      held = false;
      free();
      entry.users -= 1;
      if (entry.users === 0 && shared === entry) shared = null;
    },
  };
}

function capture(renderer: WebGLRenderer): WebGLCubeRenderTarget {
  const target = new WebGLCubeRenderTarget(SIZE, { type: HalfFloatType, generateMipmaps: true, minFilter: LinearMipmapLinearFilter });
  // The room is built for this capture alone: materials shared between renderers keep a listener of
  // every renderer that drew them, and with it the renderer, after its view is gone.
  const room = new RoomEnvironment();
  new CubeCamera(0.1, 100, target).update(renderer, room);
  room.dispose();
  // The renderer picks a level by roughness up to the last one listed: down to 1×1, where the room's
  // average lights rough surfaces as the integrated map would. It reads only the sizes, as of the
  // prefiltered maps three.js makes itself, whose levels have no data on this side either.
  const levels: { width: number; height: number }[] = [];
  for (let width = SIZE; width >= 1; width >>= 1) levels.push({ width, height: width });
  target.texture.mipmaps = levels as unknown as CompressedTextureMipmap[];
  target.texture.isPMREMTexture = true;
  return target;
}

/** The six faces of the capture as half floats; null where the context cannot read them. */
function readBack(renderer: WebGLRenderer, target: WebGLCubeRenderTarget): Uint16Array[] | null {
  if (!renderer.capabilities.textureTypeReadable(HalfFloatType)) return null;
  return Array.from({ length: 6 }, (_, face) => {
    const pixels = new Uint16Array(SIZE * SIZE * 4);
    renderer.readRenderTargetPixels(target, 0, 0, SIZE, SIZE, pixels, face);
    return pixels;
  });
}

// A "compressed" cube texture is the one three.js uploads with levels given per face; it sends RGBA
// levels as they are.
function uploaded(faces: CubeFace[]): CompressedCubeTexture {
  const rgba = RGBAFormat as unknown as CompressedPixelFormat;
  const texture = new CompressedCubeTexture(faces as unknown as CompressedTextureMipmap[], rgba, HalfFloatType);
  texture.minFilter = LinearMipmapLinearFilter;
  texture.magFilter = LinearFilter;
  texture.isPMREMTexture = true;
  texture.needsUpdate = true;
  return texture;
}
