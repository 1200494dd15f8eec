// The page's zoom (Ctrl+plus, Ctrl+minus, Ctrl+0), kept on this device across restarts. The host's
// bridge has no zoom of the web view, so the page zooms itself with CSS zoom on its root element.
import { pageStorage } from '../state/prefs';

export const ZOOM_KEY = 'qav.zoom.v1';
/** The levels the keys step through, as in a browser. */
export const ZOOM_LEVELS = [0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2] as const;

/** The level after one step in (1), out (-1) or back to 100% (0); an unknown level steps from 100%. */
export function nextZoom(current: number, step: 1 | -1 | 0): number {
  if (step === 0) return 1;
  const levels: readonly number[] = ZOOM_LEVELS;
  const at = levels.indexOf(current);
  const from = at < 0 ? levels.indexOf(1) : at;
  return levels[Math.min(levels.length - 1, Math.max(0, from + step))]!;
}

/** The stored level; 100% when none is stored or what is stored is not one of the levels. */
export function savedZoom(): number {
  const stored = Number(pageStorage()?.getItem(ZOOM_KEY));
  return (ZOOM_LEVELS as readonly number[]).includes(stored) ? stored : 1;
}

let level = 1;

function apply(next: number): void {
  level = next;
  document.documentElement.style.zoom = next === 1 ? '' : String(next);
}

/** Applies the stored level; called once at load. */
export function restoreZoom(): void {
  apply(savedZoom());
}

/** Steps the zoom and remembers it; returns the new level. */
export function stepZoom(step: 1 | -1 | 0): number {
  apply(nextZoom(level, step));
  try {
    pageStorage()?.setItem(ZOOM_KEY, String(level));
  } catch {
    // A storage that refuses writes keeps the level for this run only.
  }
  return level;
}
