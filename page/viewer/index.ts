// The 3D viewer module, loaded on demand by the page core. Models are not shown yet: a lazy model
// only says so in its caption.

export const BUDGET = { bytes: 64 * 1024 * 1024, triangles: 1_500_000 } as const;

export const TOUCH: boolean = typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;

export function lazyModel(_host: HTMLElement, _url: string, note: HTMLElement): () => void {
  note.textContent = '3D preview is not available yet.';
  return () => {};
}

export function sweepModels(): void {}
