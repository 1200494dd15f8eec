// The 3D viewer module: three.js and everything built on it, loaded by the page on demand (see
// loader.ts) as a chunk of its own.
import { BUDGET, TOUCH } from './budget';
import { LazyPool } from './lazy-pool';
import { ModelView } from './model-view';

export { BUDGET, TOUCH, ModelView };
export type { LoadedModel, ModelViewOptions } from './model-view';

const pool = new LazyPool((host, onStatus) => new ModelView(host, { onStatus }));

/** Shows the model at url in the host while it is near the screen; returns the detach function. */
export function lazyModel(host: HTMLElement, url: string, note: HTMLElement): () => void {
  return pool.attach(host, url, note);
}

/** Drops the views of hosts that left the page; the shell calls it on every route change. */
export function sweepModels(): void {
  pool.sweep();
}
