// Writes the demo 3D models the test node serves besides cube.glb: one compressed each way the
// viewer decodes (Draco meshes, KTX2 textures, meshopt buffers), an animated one, and two of
// exactly 1,500,000 and 1,500,001 triangles (one small mesh placed on many nodes, so the files
// stay small while the triangle count is what the viewer sees).
//
// The encoders come from the npm registry and are not part of the client's dependencies:
//   mkdir -p /tmp/models && cd /tmp/models && npm init -y >/dev/null && npm install \
//     @gltf-transform/core@4.5.1 @gltf-transform/extensions@4.5.1 @gltf-transform/functions@4.5.1 \
//     draco3dgltf@1.5.7 meshoptimizer@1.3.0 ktx2-encoder@0.6.0
//   NODE_PATH=/tmp/models/node_modules node testnode/demo/make-models.mjs testnode/demo
import { createRequire } from 'node:module';
import { writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { deflateSync } from 'node:zlib';

const modules = resolve(process.env.NODE_PATH ?? 'node_modules');
const require = createRequire(join(modules, 'x.js'));
const load = (name) => import(pathToFileURL(require.resolve(name)).href);
const { Document, NodeIO } = await load('@gltf-transform/core');
const { ALL_EXTENSIONS } = await load('@gltf-transform/extensions');
const { draco, meshopt } = await load('@gltf-transform/functions');
const draco3d = (await load('draco3dgltf')).default;
const { MeshoptEncoder, MeshoptDecoder } = await load('meshoptimizer');
const { KHRTextureBasisu } = await load('@gltf-transform/extensions');
// Exported for import only, which require.resolve cannot see.
const { encodeToKTX2 } = await import(pathToFileURL(join(modules, 'ktx2-encoder/dist/node/index.js')).href);

const out = process.argv[2] ?? '.';

// A unit cube: 24 vertices (flat normals), 12 triangles, texture coordinates per face.
function cubeArrays() {
  const faces = [
    [[1, 0, 0], [0, 0, -1], [0, 1, 0]], [[-1, 0, 0], [0, 0, 1], [0, 1, 0]],
    [[0, 1, 0], [1, 0, 0], [0, 0, -1]], [[0, -1, 0], [1, 0, 0], [0, 0, 1]],
    [[0, 0, 1], [1, 0, 0], [0, 1, 0]], [[0, 0, -1], [-1, 0, 0], [0, 1, 0]],
  ];
  const position = [], normal = [], uv = [], index = [];
  for (const [n, u, v] of faces) {
    const base = position.length / 3;
    for (const [su, sv] of [[-1, -1], [1, -1], [1, 1], [-1, 1]]) {
      for (let k = 0; k < 3; k += 1) position.push(0.5 * (n[k] + su * u[k] + sv * v[k]));
      normal.push(...n);
      uv.push((su + 1) / 2, (1 - sv) / 2);
    }
    index.push(base, base + 1, base + 2, base, base + 2, base + 3);
  }
  return { position: new Float32Array(position), normal: new Float32Array(normal), uv: new Float32Array(uv), index: new Uint16Array(index) };
}

// A flat grid of columns × rows quads: 2 × columns × rows triangles.
function gridArrays(columns, rows) {
  const position = [], index = [];
  for (let y = 0; y <= rows; y += 1) for (let x = 0; x <= columns; x += 1) position.push(x / columns, y / rows, 0);
  for (let y = 0; y < rows; y += 1) {
    for (let x = 0; x < columns; x += 1) {
      const a = y * (columns + 1) + x, b = a + 1, c = a + columns + 1, d = c + 1;
      index.push(a, b, d, a, d, c);
    }
  }
  return { position: new Float32Array(position), index: new Uint16Array(index) };
}

function primitive(doc, buffer, arrays, material) {
  const accessor = (array, type) => doc.createAccessor().setArray(array).setType(type).setBuffer(buffer);
  const prim = doc.createPrimitive().setIndices(accessor(arrays.index, 'SCALAR')).setAttribute('POSITION', accessor(arrays.position, 'VEC3'));
  if (arrays.normal) prim.setAttribute('NORMAL', accessor(arrays.normal, 'VEC3'));
  if (arrays.uv) prim.setAttribute('TEXCOORD_0', accessor(arrays.uv, 'VEC2'));
  return prim.setMaterial(material);
}

function newDocument(color) {
  const doc = new Document();
  const buffer = doc.createBuffer();
  const material = doc.createMaterial('paint').setBaseColorFactor(color).setRoughnessFactor(0.6);
  const scene = doc.createScene('scene');
  return { doc, buffer, material, scene };
}

function cubeDocument(color) {
  const parts = newDocument(color);
  const mesh = parts.doc.createMesh('cube').addPrimitive(primitive(parts.doc, parts.buffer, cubeArrays(), parts.material));
  const node = parts.doc.createNode('cube').setMesh(mesh);
  parts.scene.addChild(node);
  return { ...parts, node };
}

// A PNG of a 16 × 16 checker: the KTX2 encoder takes it, the image decoder gives it back as pixels.
const SIDE = 16;
const checker = new Uint8Array(SIDE * SIDE * 4).map((_, i) => {
  const pixel = i >> 2, x = pixel % SIDE, y = Math.floor(pixel / SIDE);
  const light = ((x >> 2) + (y >> 2)) % 2 === 0;
  return [light ? 240 : 30, light ? 200 : 90, light ? 60 : 200, 255][i % 4];
});

function png(width, height, rgba) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (width * 4 + 1));
  for (let y = 0; y < height; y += 1) rows.set(rgba.subarray(y * width * 4, (y + 1) * width * 4), y * (width * 4 + 1) + 1);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

async function io() {
  return new NodeIO().registerExtensions(ALL_EXTENSIONS).registerDependencies({
    'draco3d.encoder': await draco3d.createEncoderModule(),
    'draco3d.decoder': await draco3d.createDecoderModule(),
    'meshopt.encoder': MeshoptEncoder,
    'meshopt.decoder': MeshoptDecoder,
  });
}

async function save(name, doc) {
  const bytes = await (await io()).writeBinary(doc);
  writeFileSync(join(out, name), bytes);
  console.log(`${name}: ${bytes.length} bytes`);
}

async function dracoCube() {
  const { doc } = cubeDocument([0.9, 0.35, 0.2, 1]);
  await doc.transform(draco({ method: 'edgebreaker' }));
  await save('cube-draco.glb', doc);
}

async function meshoptCube() {
  await MeshoptEncoder.ready;
  const { doc } = cubeDocument([0.25, 0.8, 0.35, 1]);
  await doc.transform(meshopt({ encoder: MeshoptEncoder, level: 'medium' }));
  await save('cube-meshopt.glb', doc);
}

async function ktx2Cube() {
  const { doc, material } = cubeDocument([1, 1, 1, 1]);
  const image = await encodeToKTX2(png(SIDE, SIDE, checker), {
    isUASTC: false,
    generateMipmap: false,
    imageDecoder: async () => ({ width: SIDE, height: SIDE, data: checker }),
  });
  material.setBaseColorTexture(doc.createTexture('checker').setImage(image).setMimeType('image/ktx2'));
  doc.createExtension(KHRTextureBasisu).setRequired(true);
  await save('cube-ktx2.glb', doc);
}

async function spinningCube() {
  const { doc, buffer, node } = cubeDocument([0.55, 0.45, 0.95, 1]);
  const times = new Float32Array([0, 1, 2, 3, 4]);
  const turns = [];
  for (let k = 0; k < 5; k += 1) turns.push(0, Math.sin((k * Math.PI) / 4), 0, Math.cos((k * Math.PI) / 4));
  const sampler = doc.createAnimationSampler()
    .setInput(doc.createAccessor().setArray(times).setType('SCALAR').setBuffer(buffer))
    .setOutput(doc.createAccessor().setArray(new Float32Array(turns)).setType('VEC4').setBuffer(buffer))
    .setInterpolation('LINEAR');
  const channel = doc.createAnimationChannel().setTargetNode(node).setTargetPath('rotation').setSampler(sampler);
  doc.createAnimation('Spin').addSampler(sampler).addChannel(channel);
  await save('cube-animated.glb', doc);
}

// 1,000 nodes sharing one mesh of 1,500 triangles; with `extra`, one more node of a single triangle.
async function manyTriangles(name, extra) {
  const { doc, buffer, material, scene } = newDocument([0.7, 0.7, 0.75, 1]);
  const mesh = doc.createMesh('grid').addPrimitive(primitive(doc, buffer, gridArrays(30, 25), material));
  for (let k = 0; k < 1000; k += 1) {
    scene.addChild(doc.createNode(`grid${k}`).setMesh(mesh).setTranslation([k % 10, Math.floor(k / 10) % 10, Math.floor(k / 100)]));
  }
  if (extra) {
    const one = { position: new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0]), index: new Uint16Array([0, 1, 2]) };
    scene.addChild(doc.createNode('one more').setMesh(doc.createMesh('triangle').addPrimitive(primitive(doc, buffer, one, material))));
  }
  await save(name, doc);
}

await dracoCube();
await meshoptCube();
await ktx2Cube();
await spinningCube();
await manyTriangles('triangles-at-limit.glb', false);
await manyTriangles('triangles-over-limit.glb', true);
