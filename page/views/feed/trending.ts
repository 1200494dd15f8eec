// "Trending on QAV" in the right rail: the most liked posts of the last home feed. The panel lives
// for the page's life; the side panel puts it in the rail each time it is drawn.
import type { Seed } from '../../node/types';
import { KIND_LABELS, mediaKind } from '../../node/seed';
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { navigate } from '../../shell/navigation';
import { onSeedChange } from '../../social/seed-events';
import { numberOr0 } from './texts';

export const trendingPanel: HTMLDivElement = el('div.panel.hidden');

/** What the shown entries listen to, removed when the list is replaced. */
let stopListening: Array<() => void> = [];

const counted = (n: number, one: string) => `${n} ${one}${n === 1 ? '' : 's'}`;

function statsLine(seed: Seed): string {
  const earned = numberOr0(seed.qav_earned);
  const line = `${counted(numberOr0(seed.likes), 'like')} · ${counted(numberOr0(seed.views), 'view')}`;
  return earned > 0 ? `${line} · ${earned.toFixed(2)} QAV earned` : line;
}

function entry(seed: Seed): HTMLElement {
  const stats = el('div.small.muted', statsLine(seed));
  stopListening.push(onSeedChange(seed.id, (changed) => {
    stats.textContent = statsLine(changed);
  }));
  return el('div.item', {
    style: 'display: block; cursor: pointer',
    onclick: () => navigate({ name: 'seed', id: seed.id, seed }),
  },
  el('div.small.muted', `${KIND_LABELS[mediaKind(seed)]} · by @${seed.owner}`),
  el('b', Array.from(seed.title || seed.description || '').slice(0, 70).join('')),
  stats);
}

/** Shows the five most liked (then earning, then viewed) seeds of the list that the user may see. */
export function updateTrending(seeds: readonly Seed[]): void {
  const state = app().state;
  const top = seeds
    .filter((seed) => !state.isHiddenForMe(seed))
    .sort((a, b) => numberOr0(b.likes) - numberOr0(a.likes) || numberOr0(b.qav_earned) - numberOr0(a.qav_earned) || numberOr0(b.views) - numberOr0(a.views))
    .slice(0, 5);
  for (const stop of stopListening) stop();
  stopListening = [];
  trendingPanel.classList.toggle('hidden', top.length === 0);
  if (top.length === 0) trendingPanel.replaceChildren();
  else fill(trendingPanel, el('h3', 'Trending on QAV'), top.map(entry));
}
