// @vitest-environment happy-dom
// A batch video's thumbnail comes from the start of the file alone, decoded without a media player:
// the first H.264 sample found through the index, the decoder and its frames always closed.
import { readFileSync } from 'node:fs';
import { join as joinPath } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { firstSample } from '../../../../page/views/composer/mp4-sample';
import { VIDEO_START_BYTES, batchThumbnail } from '../../../../page/views/composer/thumbnail';
import { deferred, installFakeShell } from './fake-shell';

// The demo clip: ftyp, moov (an H.264 and an AAC track), free, mdat.
const clip = new Uint8Array(readFileSync(joinPath(__dirname, '../../../../testnode/demo/clip.mp4')));

// The clip's top-level boxes by type, to lay them out otherwise.
function topBoxes(bytes: Uint8Array): Map<string, Uint8Array> {
  const found = new Map<string, Uint8Array>();
  for (let at = 0; at < bytes.length;) {
    const size = new DataView(bytes.buffer, bytes.byteOffset + at).getUint32(0);
    found.set(String.fromCharCode(...bytes.subarray(at + 4, at + 8)), bytes.subarray(at, at + size));
    at += size;
  }
  return found;
}
const join = (...parts: Uint8Array[]) => new Uint8Array(parts.flatMap((part) => [...part]));

// NAL units of a sample, each behind its 4-byte length: their types, or null when the lengths
// don't tile the sample exactly (the sample was taken from the wrong place).
function nalTypes(sample: Uint8Array): number[] | null {
  const types: number[] = [];
  for (let at = 0; at < sample.length;) {
    const length = new DataView(sample.buffer, sample.byteOffset + at).getUint32(0);
    if (length === 0 || at + 4 + length > sample.length) return null;
    types.push(sample[at + 4]! & 0x1f);
    at += 4 + length;
  }
  return types;
}

describe('the first video sample from the start of a file', () => {
  it('finds the H.264 configuration and the key frame of the demo clip, also from a cut start', () => {
    for (const start of [clip, clip.subarray(0, 7000)]) {
      const sample = firstSample(start)!;
      expect(sample.codec).toMatch(/^avc1\.[0-9a-f]{6}$/);
      expect(sample.description[0]).toBe(1);
      expect(nalTypes(sample.data)).toContain(5);
    }
  });

  it('gives nothing when the start cannot show the first frame', () => {
    const { ftyp, moov, mdat } = Object.fromEntries(topBoxes(clip)) as Record<string, Uint8Array>;
    const cases: [string, Uint8Array][] = [
      ['the index after the media', join(ftyp!, mdat!, moov!)],
      ['an index cut short', clip.subarray(0, 2000)],
      ['the first sample past the start', clip.subarray(0, 4400)],
      ['no file type first', join(moov!, mdat!)],
      ['another format', new Uint8Array([0x1a, 0x45, 0xdf, 0xa3, 0, 0, 0, 0, 1, 2, 3])],
      ['nothing', new Uint8Array()],
    ];
    for (const [name, start] of cases) expect(firstSample(start), name).toBeNull();
  });
});

// A decoder that gives one frame per sample, and remembers what was decoded and closed.
function fakeDecoder(behaviour: { flush?: Promise<void> } = {}) {
  const closed: string[] = [];
  const decoded: string[] = [];
  class FakeFrame {
    displayWidth = 64;
    displayHeight = 36;
    close() { closed.push('frame'); }
  }
  class FakeDecoder {
    state = 'unconfigured';
    constructor(private readonly init: { output(frame: unknown): void }) {}
    configure() { this.state = 'configured'; }
    decode() {
      decoded.push('sample');
      this.init.output(new FakeFrame());
    }
    flush() { return behaviour.flush ?? Promise.resolve(); }
    close() { this.state = 'closed'; closed.push('decoder'); }
  }
  vi.stubGlobal('VideoDecoder', FakeDecoder);
  vi.stubGlobal('EncodedVideoChunk', class {});
  return { closed, decoded };
}

describe('a batch video thumbnail', () => {
  afterEach(() => vi.unstubAllGlobals());
  const file = { id: 'f1', name: 'long.mp4', size: 9e9, mime: 'video/mp4', online_only: false };

  it('reads only the start of the file, and closes the decoder and its frame', async () => {
    const shell = installFakeShell();
    shell.handlers.read_picked = () => clip.slice().buffer;
    const { closed, decoded } = fakeDecoder();
    await batchThumbnail(file);
    expect(decoded).toEqual(['sample']);
    expect(shell.called('read_picked')).toEqual([{ id: 'f1', maxBytes: VIDEO_START_BYTES, start: true }]);
    expect(closed.sort()).toEqual(['decoder', 'frame']);
  });

  it('a cancel while decoding gives no thumbnail and closes the decoder', async () => {
    const shell = installFakeShell();
    shell.handlers.read_picked = () => clip.slice().buffer;
    const { closed, decoded } = fakeDecoder({ flush: deferred<void>().promise });
    const cancel = new AbortController();
    const made = batchThumbnail(file, cancel.signal);
    await vi.waitFor(() => expect(decoded).toHaveLength(1));
    cancel.abort();
    expect(await made).toBeNull();
    expect(closed.sort()).toEqual(['decoder', 'frame']);
  });

  it('goes without when the web view has no decoder', async () => {
    const shell = installFakeShell();
    expect(await batchThumbnail(file)).toBeNull();
    expect(shell.called('read_picked')).toEqual([]);
  });

  it('readies video decoding once, and the first thumbnail makes its decoder only once that is done', async () => {
    vi.resetModules();
    const fresh = await import('../../../../page/views/composer/thumbnail');
    const shell = installFakeShell();
    shell.handlers.read_picked = () => clip.slice().buffer;
    const { decoded } = fakeDecoder();
    const ready = deferred<unknown>();
    const asked = vi.fn(() => ready.promise);
    Object.assign(VideoDecoder, { isConfigSupported: asked });
    void fresh.readyVideoDecoder();
    const made = fresh.batchThumbnail(file);
    await vi.waitFor(() => expect(shell.called('read_picked')).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(decoded).toEqual([]);
    ready.resolve({ supported: true });
    await made;
    expect(decoded).toEqual(['sample']);
    await fresh.batchThumbnail(file);
    expect(asked).toHaveBeenCalledTimes(1);
  });
});
