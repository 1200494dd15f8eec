// The page's chunks as the executable stores them (Brotli, best quality, 4 MiB window, as
// tools/embed.cpp does): the main chunk every start loads against the 3D viewer's chunk and its
// decoders, which load only when a model is first shown.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const dir = 'page/dist/assets';
const stored = (name) => brotliCompressSync(readFileSync(join(dir, name)), {
  params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_LGWIN]: 22 },
}).length;
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const files = readdirSync(dir);
const sum = (pattern) => files.filter((name) => pattern.test(name)).reduce((total, name) => total + stored(name), 0);

const main = sum(/^index-.*\.js$/);
const viewer = sum(/^viewer-.*\.js$/);
const decoders = sum(/^(draco|basis)_.*\.(js|wasm)$/);
console.log(`seed: main chunk stored ${kib(main)}; viewer chunk ${kib(viewer)} (${(viewer / main).toFixed(2)} x the main chunk); decoders ${kib(decoders)}, fetched only for models that need them`);
