// The decoders every view shares: one Draco decoder and one KTX2 transcoder for the whole page (each
// fetches its WebAssembly only when a model first needs it), and the meshopt decoder.
import type { WebGLRenderer } from 'three';
import { MeshoptDecoder } from 'three/addons/libs/meshopt_decoder.module.js';
import { DRACOLoader } from 'three/addons/loaders/DRACOLoader.js';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { KTX2Loader } from 'three/addons/loaders/KTX2Loader.js';

let draco: DRACOLoader | null = null;
let ktx2: KTX2Loader | null = null;

/**
 * A fresh glTF loader wired to the shared decoders. The transcoder learns the GPU's texture formats
 * from the renderer of the first view that loads a model.
 */
export function gltfLoader(renderer: WebGLRenderer): GLTFLoader {
  draco ??= new DRACOLoader();
  if (!ktx2) ktx2 = new KTX2Loader().detectSupport(renderer);
  return new GLTFLoader().setDRACOLoader(draco).setKTX2Loader(ktx2).setMeshoptDecoder(MeshoptDecoder);
}
