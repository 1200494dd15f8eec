// The 3D viewer module is the page's largest part: it is loaded only when the first model is shown,
// once, and a failed load is not tried again.

/** The viewer module: `ModelView`, `BUDGET`, `TOUCH`, `lazyModel` and `sweepModels`. */
export type ViewerModule = typeof import('./index');

let viewerLoad: Promise<ViewerModule> | null = null;

export function loadViewer(): Promise<ViewerModule> {
  viewerLoad ??= import('./index');
  return viewerLoad;
}

/** Shows a model in the host once the viewer is loaded, unless the returned disposer ran first. */
export function attachLazyModel(host: HTMLElement, url: string, note: HTMLElement): () => void {
  let disposed = false;
  let detach: (() => void) | null = null;
  loadViewer().then(
    (viewer) => {
      if (!disposed) detach = viewer.lazyModel(host, url, note);
    },
    () => {
      if (!disposed) note.textContent = "The 3D viewer couldn't be loaded.";
    },
  );
  return () => {
    disposed = true;
    detach?.();
    detach = null;
  };
}

/** Drops the model views of screens that were left; nothing to do before the viewer was asked for. */
export function sweepLazyModels(): void {
  viewerLoad?.then(
    (viewer) => viewer.sweepModels(),
    () => {},
  );
}
