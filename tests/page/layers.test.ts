// The page's layers over its import graph: a module imports only from its own layer or the layers
// below it, no import circle exists, and the formatters import nothing. page/README.md tells the
// layers; this keeps it true.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const PAGE = fileURLToPath(new URL('../../page', import.meta.url));

/** Lowest first. A folder of page/ that is missing here is an error: give it its place. */
const LAYERS = ['native', 'node', 'state', 'ui', 'viewer', 'shell', 'social', 'views', 'main.ts'];

/** Modules that must stay free of every import (so tests and views use them without the app). */
const PURE = ['ui/format.ts'];

function sources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === 'dist' ? [] : sources(path);
    return entry.name.endsWith('.ts') ? [path] : [];
  });
}

const SPECIFIER = /(?:^|[\s;])(?:import|export)\s[^'"]*?from\s*['"]([^'"]+)['"]|import\s*\(\s*['"]([^'"]+)['"]\s*\)|^import\s*['"]([^'"]+)['"]/gm;

/** The page modules a file imports (type-only imports count: they tie the layers just the same). */
function importsOf(file: string): string[] {
  const text = readFileSync(file, 'utf8');
  return [...text.matchAll(SPECIFIER)]
    .map((match) => match[1] ?? match[2] ?? match[3] ?? '')
    .filter((specifier) => specifier.startsWith('.'))
    .map((specifier) => {
      const base = resolve(dirname(file), specifier);
      return [`${base}.ts`, join(base, 'index.ts'), base].find((candidate) => files.has(candidate)) ?? base;
    })
    .filter((target) => target.endsWith('.ts'));
}

function layerOf(file: string): number {
  const top = relative(PAGE, file).split('/')[0] ?? '';
  return LAYERS.indexOf(top);
}

const name = (file: string) => relative(PAGE, file);
const files = new Set(sources(PAGE));
const graph = new Map([...files].map((file) => [file, importsOf(file)]));

describe('the page layers', () => {
  it('every module sits in a known layer and imports only existing modules', () => {
    expect([...files].filter((file) => layerOf(file) < 0).map(name)).toEqual([]);
    const missing = [...graph].flatMap(([file, targets]) => targets.filter((t) => !files.has(t)).map((t) => `${name(file)} -> ${t}`));
    expect(missing).toEqual([]);
  });

  it('no module imports from a higher layer', () => {
    const upward = [...graph].flatMap(([file, targets]) =>
      targets.filter((target) => layerOf(target) > layerOf(file)).map((target) => `${name(file)} -> ${name(target)}`));
    expect(upward).toEqual([]);
  });

  it('no import circle exists', () => {
    const done = new Set<string>();
    const circles: string[] = [];
    const visit = (file: string, path: string[]) => {
      const at = path.indexOf(file);
      if (at >= 0) {
        circles.push([...path.slice(at), file].map(name).join(' -> '));
        return;
      }
      if (done.has(file)) return;
      for (const target of graph.get(file) ?? []) visit(target, [...path, file]);
      done.add(file);
    };
    for (const file of files) visit(file, []);
    expect(circles).toEqual([]);
  });

  it('the formatters import nothing', () => {
    expect(PURE.map((file) => [file, graph.get(join(PAGE, file))])).toEqual(PURE.map((file) => [file, []]));
  });
});
