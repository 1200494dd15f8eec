// The room light every 3D view is lit by. A prefiltered environment (PMREMGenerator) integrates
// hundreds of samples per texel and takes many seconds on a software renderer, once per view since
// views do not share a WebGL context. The room is soft and evenly lit, so the GPU's own averaged mip
// levels of a small cube capture, read by roughness as a prefiltered map's levels are, look the same
// and take milliseconds.
import { CubeCamera, HalfFloatType, LinearMipmapLinearFilter, WebGLCubeRenderTarget, type CompressedTextureMipmap, type CubeTexture, type WebGLRenderer } from 'three';
import { RoomEnvironment } from 'three/addons/environments/RoomEnvironment.js';

const SIZE = 128;

export interface Environment {
  readonly texture: CubeTexture;
  dispose(): void;
}

/** Renders the room into a cube map of this renderer's context; the caller disposes it. */
export function roomEnvironment(renderer: WebGLRenderer): Environment {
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
  return { texture: target.texture, dispose: () => target.dispose() };
}
