// Every view of a seed (cards, the seed page, the trending panel) holds the same Seed record and
// redraws when told that it changed.
import type { Seed } from '../node/types';

type SeedListener = (seed: Seed) => void;

const listeners = new Map<string, Set<SeedListener>>();

/** Calls the listener with the seed whenever a seed of that id changed; returns what removes it. */
export function onSeedChange(id: string, listener: SeedListener): () => void {
  let forId = listeners.get(id);
  if (!forId) {
    forId = new Set();
    listeners.set(id, forId);
  }
  const set = forId;
  set.add(listener);
  return () => {
    set.delete(listener);
    if (set.size === 0 && listeners.get(id) === set) listeners.delete(id);
  };
}

/** Tells every view of the seed to redraw from it. */
export function seedChanged(seed: Seed): void {
  for (const listener of [...(listeners.get(seed.id) ?? [])]) listener(seed);
}

/** How many ids have listeners: what a view forgot to remove shows here. */
export function watchedSeedCount(): number {
  return listeners.size;
}
