// three.js's Draco and KTX2 loaders find their decoders with `new URL('../libs/…', import.meta.url)`,
// which makes the page build emit every decoder build three.js ships. This plugin rewrites those
// addresses before the build sees them: the decoders the viewer uses become `?url` imports (emitted
// once, hashed), the others become null and are never emitted.
import type { Plugin } from 'vite';

/** Decoder files the viewer loads, by their path relative to three's loaders folder. */
const USED = new Set([
  '../libs/draco/draco_decoder.wasm',
  '../libs/draco/draco_wasm_wrapper.js',
  '../libs/basis/basis_transcoder.wasm',
  '../libs/basis/basis_transcoder.js',
]);

const LOADERS = /[\\/]three[\\/]examples[\\/]jsm[\\/]loaders[\\/](?:DRACOLoader|KTX2Loader)\.js$/;
const DECODER_URL = /new URL\(\s*'(\.\.\/libs\/[^']+)',\s*import\.meta\.url\s*\)\.toString\(\)/g;

/** Rewrites a loader's source; exported for the build's own test. */
export function rewriteDecoderUrls(code: string): string {
  const imports: string[] = [];
  const body = code.replace(DECODER_URL, (_match, path: string) => {
    // The Draco script build (a fallback for engines without WebAssembly, which neither web view
    // lacks) and the second, glTF-only Draco build are left out: null makes the loader say that
    // WebAssembly is required instead of fetching a missing file.
    if (!USED.has(path)) return 'null';
    const name = `__decoder${imports.length}`;
    imports.push(`import ${name} from '${path}?url';`);
    return name;
  });
  return imports.length === 0 && body === code ? code : `${imports.join('\n')}\n${body}`;
}

export function threeDecoders(): Plugin {
  return {
    name: 'qav-three-decoders',
    enforce: 'pre',
    transform(code, id) {
      if (!LOADERS.test(id.split('?', 1)[0] ?? '')) return null;
      return { code: rewriteDecoderUrls(code), map: null };
    },
  };
}
