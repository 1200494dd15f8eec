// The start-up's milestones as User Timing marks, each set once per page load, so that a benchmark
// can read where the time to the first post goes. A mark costs microseconds.
export type StartMark = 'script' | 'session' | 'feed answer' | 'feed cards' | 'first card painted';

export function markStart(name: StartMark): void {
  const full = `start: ${name}`;
  if (typeof performance === 'undefined' || performance.getEntriesByName(full, 'mark').length > 0) return;
  performance.mark(full);
}

/** Marks the first frame drawn after the cards went in: a timer queued from the frame's callback runs after its paint. */
export function markFirstCardsPainted(): void {
  if (typeof requestAnimationFrame === 'undefined' || performance.getEntriesByName('start: first card painted', 'mark').length > 0) return;
  requestAnimationFrame(() => setTimeout(() => markStart('first card painted'), 0));
}
