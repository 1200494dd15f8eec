// The order a feed shows its seeds in: creators spread out, sponsored posts after the post they
// promote, and one shared record per seed id however often the node lists it.
import type { Seed } from '../../node/types';
import { numberOr0 } from './texts';

export type SeedAd = NonNullable<Seed['ad']>;

/** One card of a feed: the seed's shared record, and the ad it is shown for (its own, per card). */
export interface FeedEntry {
  seed: Seed;
  ad?: SeedAd;
}

const ownerOf = (seed: Seed) => (seed.owner ?? '').toLowerCase();

/**
 * Moves seeds forward so that no owner shows more than `longest` times in a row while seeds of
 * other owners remain further down; the order is otherwise kept.
 */
export function spreadOwners(seeds: readonly Seed[], longest = 2): Seed[] {
  const list = [...seeds];
  if (longest < 1) return list;
  for (let k = longest; k < list.length; k += 1) {
    const owner = ownerOf(list[k - 1]!);
    const run = list.slice(k - longest, k).every((seed) => ownerOf(seed) === owner);
    if (!run || ownerOf(list[k]!) !== owner) continue;
    const next = list.findIndex((seed, at) => at > k && ownerOf(seed) !== owner);
    if (next < 0) break;
    const [moved] = list.splice(next, 1);
    list.splice(k, 0, moved!);
  }
  return list;
}

/** The id of the seed a sponsored entry promotes: the third field of its ad token. */
export function adHost(seed: Seed): string {
  return (seed.ad?.token ?? '').split('|')[2] ?? '';
}

/** Puts each sponsored seed right after its host seed; one whose host is not listed is left out. */
export function placeSponsored(ordinary: readonly Seed[], sponsored: readonly Seed[]): Seed[] {
  const list = [...ordinary];
  for (const seed of sponsored) {
    const host = adHost(seed);
    const at = host === '' ? -1 : list.findIndex((candidate) => candidate.id === host && !candidate.ad);
    if (at >= 0) list.splice(at + 1, 0, seed);
  }
  return list;
}

/**
 * The cards of a list of node records. Every card of one id shares one record (the plain one when
 * there is one), so a like on any of them shows on all; each sponsored card keeps its own ad. A
 * plain seed listed twice is shown once.
 */
export function feedEntries(seeds: readonly Seed[]): FeedEntry[] {
  const records = new Map<string, Seed>();
  for (const seed of seeds) if (!seed.ad && !records.has(seed.id)) records.set(seed.id, seed);
  for (const seed of seeds) if (!records.has(seed.id)) records.set(seed.id, seed);
  const shownPlain = new Set<string>();
  const entries: FeedEntry[] = [];
  for (const seed of seeds) {
    if (!seed.ad) {
      if (shownPlain.has(seed.id)) continue;
      shownPlain.add(seed.id);
    }
    entries.push(seed.ad ? { seed: records.get(seed.id)!, ad: seed.ad } : { seed: records.get(seed.id)! });
  }
  return entries;
}

/** The seeds of a list without repeats of an id (the first is kept). */
export function uniqueSeeds(seeds: readonly Seed[]): Seed[] {
  const seen = new Set<string>();
  return seeds.filter((seed) => {
    if (seen.has(seed.id)) return false;
    seen.add(seed.id);
    return true;
  });
}


/** Explore without a search: the 50 most liked, then most viewed, posts. */
export function topPosts(seeds: readonly Seed[]): Seed[] {
  return [...seeds].sort((a, b) => numberOr0(b.likes) - numberOr0(a.likes) || numberOr0(b.views) - numberOr0(a.views)).slice(0, 50);
}
