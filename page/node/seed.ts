import type { Seed, SeedKind } from './types';

/** File extensions by kind, tried in this order when a seed names no usable content type. */
export const MEDIA_EXTENSIONS: ReadonlyArray<readonly [Exclude<SeedKind, 'other'>, readonly string[]]> = [
  ['3d', ['glb', 'gltf', 'fbx', 'obj', 'usdz', 'stl', '3ds']],
  ['image', ['jpg', 'jpeg', 'png', 'gif', 'webp', 'bmp', 'tiff', 'tga']],
  ['video', ['mp4', 'mov', 'avi', 'webm', 'mkv', 'wmv', 'flv']],
  ['audio', ['mp3', 'wav', 'ogg', 'oga', 'opus', 'flac', 'aac', 'm4a', 'aif', 'aiff', 'wma']],
  ['text', ['txt', 'md']],
];

export const KIND_LABELS: Readonly<Record<SeedKind, string>> = {
  '3d': '3D model',
  image: 'Image',
  video: 'Video',
  audio: 'Audio',
  text: 'Text',
  other: 'File',
};

/** The lower-case extension of a URL or path, ignoring any query or fragment; empty without one. */
export function fileExtension(url: string): string {
  const path = url.split(/[?#]/, 1)[0] ?? '';
  const dot = path.lastIndexOf('.');
  const extension = dot < 0 ? '' : path.slice(dot + 1);
  // A dot in a host or folder name ("https://node.example/media/abc") is not an extension.
  return extension.includes('/') ? '' : extension.toLowerCase();
}

const TYPE_PREFIXES: ReadonlyArray<readonly [string, SeedKind]> = [
  ['model/', '3d'],
  ['image/', 'image'],
  ['video/', 'video'],
  ['audio/', 'audio'],
  ['text/', 'text'],
];

function kindOfContentType(type: string): SeedKind | null {
  if (type === '3d') return '3d';
  for (const [prefix, kind] of TYPE_PREFIXES) {
    if (type === kind || type.startsWith(prefix)) return kind;
  }
  return null;
}

/** What a seed holds: by its content type, else by its file's extension, else by what it carries. */
export function mediaKind(seed: Pick<Seed, 'content_type' | 'full' | 'download' | 'exclusive' | 'teaser'>): SeedKind {
  const byType = kindOfContentType((seed.content_type ?? '').toLowerCase());
  if (byType) return byType;
  const extension = fileExtension(seed.full ?? '');
  for (const [kind, extensions] of MEDIA_EXTENSIONS) {
    if (extension !== '' && extensions.includes(extension)) return kind;
  }
  if (seed.download) return 'other';
  if (seed.exclusive && !seed.full && !seed.teaser) return 'text';
  return 'other';
}

/** The first line of a text, trimmed and cut to 80 characters. */
export function firstLine(text: string): string {
  const line = (text.trim().split(/\r?\n/, 1)[0] ?? '').trim();
  const chars = Array.from(line);
  return chars.length > 80 ? `${chars.slice(0, 79).join('')}…` : line;
}
