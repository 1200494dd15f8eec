// The first picture of an MP4 or MOV video, found from the start of the file alone: the index
// (`moov`) must lie whole before the media (`mdat`), and the first video sample within the bytes.
// Only H.264 is described, the format the web view's decoder is sure to take.

/** What a decoder needs for the first frame: its configuration and the first (key) sample. */
export interface FirstSample {
  codec: string;
  description: Uint8Array;
  data: Uint8Array;
}

interface Box {
  type: string;
  /** Where the box's content starts and ends, within the bytes. */
  body: number;
  end: number;
}

// The boxes laid side by side in bytes [from, to); stops at the first that runs past `to`.
function* boxes(bytes: Uint8Array, from: number, to: number): Generator<Box & { whole: boolean }> {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = from; at + 8 <= to;) {
    let size = view.getUint32(at);
    let body = at + 8;
    if (size === 1) {
      if (at + 16 > to) return;
      size = Number(view.getBigUint64(at + 8));
      body = at + 16;
    } else if (size === 0) {
      size = Infinity;  // runs to the end of the file
    }
    if (size < body - at) return;
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const end = at + size;
    yield { type, body, end: Math.min(end, to), whole: end <= to };
    if (end > to) return;
    at = end;
  }
}

const child = (bytes: Uint8Array, parent: Box, type: string, skip = 0): Box | null => {
  for (const box of boxes(bytes, parent.body + skip, parent.end)) if (box.type === type && box.whole) return box;
  return null;
};

// Descends a path of box types, e.g. ['mdia', 'minf', 'stbl'].
function path(bytes: Uint8Array, from: Box | null, types: string[]): Box | null {
  for (const type of types) from = from && child(bytes, from, type);
  return from;
}

const u32 = (bytes: Uint8Array, at: number) => new DataView(bytes.buffer, bytes.byteOffset).getUint32(at);
const hex = (byte: number | undefined) => (byte ?? 0).toString(16).padStart(2, '0');

// The movie's index when it comes before the media and lies whole within the bytes.
function movieIndex(bytes: Uint8Array): Box | null {
  const list = boxes(bytes, 0, bytes.byteLength);
  const first = list.next();
  if (first.done || first.value.type !== 'ftyp') return null;
  for (const box of list) {
    if (box.type === 'mdat') return null;
    if (box.type === 'moov') return box.whole ? box : null;
  }
  return null;
}

function videoTrack(bytes: Uint8Array, moov: Box): Box | null {
  for (const trak of boxes(bytes, moov.body, moov.end)) {
    if (trak.type !== 'trak' || !trak.whole) continue;
    const hdlr = path(bytes, trak, ['mdia', 'hdlr']);
    // hdlr: version and flags, pre_defined, then the handler type.
    if (hdlr && hdlr.body + 12 <= hdlr.end && String.fromCharCode(...bytes.subarray(hdlr.body + 8, hdlr.body + 12)) === 'vide') return trak;
  }
  return null;
}

// The first chunk's offset in the file and the first sample's size, from the sample table.
function firstSampleAt(bytes: Uint8Array, stbl: Box): { offset: number; size: number } | null {
  const stsz = child(bytes, stbl, 'stsz');
  const stco = child(bytes, stbl, 'stco');
  const co64 = child(bytes, stbl, 'co64');
  if (!stsz || stsz.body + 16 > stsz.end) return null;
  const fixed = u32(bytes, stsz.body + 4);
  const size = fixed || u32(bytes, stsz.body + 12);
  let offset: number;
  if (stco && stco.body + 12 <= stco.end && u32(bytes, stco.body + 4) > 0) offset = u32(bytes, stco.body + 8);
  else if (co64 && co64.body + 16 <= co64.end && u32(bytes, co64.body + 4) > 0)
    offset = Number(new DataView(bytes.buffer, bytes.byteOffset).getBigUint64(co64.body + 8));
  else return null;
  return size > 0 ? { offset, size } : null;
}

/** The first video sample and its H.264 configuration; null when the start of the file can't give them. */
export function firstSample(bytes: Uint8Array): FirstSample | null {
  const moov = movieIndex(bytes);
  const trak = moov && videoTrack(bytes, moov);
  const stbl = path(bytes, trak, ['mdia', 'minf', 'stbl']);
  const stsd = stbl && child(bytes, stbl, 'stsd');
  if (!stbl || !stsd) return null;
  // stsd: version and flags, the entry count, then the first sample entry.
  const entry = boxes(bytes, stsd.body + 8, stsd.end).next();
  if (entry.done || !entry.value.whole || !['avc1', 'avc3'].includes(entry.value.type)) return null;
  // A visual sample entry has 78 bytes of fields before its own boxes.
  const avcC = child(bytes, entry.value, 'avcC', 78);
  const at = firstSampleAt(bytes, stbl);
  if (!avcC || avcC.end - avcC.body < 4 || !at || at.offset + at.size > bytes.byteLength) return null;
  const description = bytes.slice(avcC.body, avcC.end);
  const codec = `avc1.${hex(description[1])}${hex(description[2])}${hex(description[3])}`;
  return { codec, description, data: bytes.slice(at.offset, at.offset + at.size) };
}
