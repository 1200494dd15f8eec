// What the composer shows once a post went out: the success lines, the teaser, and the buttons to
// share it, save its teaser and open it.
import type { Seed } from '../../node/types';
import { navigate } from '../../shell/navigation';
import { SHARE_TARGETS, saveTeaser, shareSeed, shareTargets, type ShareTargetId } from '../../social';
import { app } from '../../state/app';
import { collectEarnings } from '../../state/earnings';
import { coinBurst } from '../../ui/burst';
import { el, fill } from '../../ui/dom';
import { registerPlayer, releasePlayer } from '../../ui/players';
import { showToast } from '../../ui/toast';

export function postedHeadline(attempts: number): string {
  return attempts > 1 ? `Posted (after ${attempts} tries).` : 'Posted!';
}

function creditLine(seed: Seed): string | null {
  if (seed.repost_of) return `This looks like a repost of @${seed.repost_of.owner ?? ''}. They'll get the credit.`;
  if (seed.first_post_bonus) return `You earned ${seed.first_post_bonus} QAV for your first post!`;
  if (seed.first_post_bonus_pending) return 'Your first post bonus is saved. Verify your phone and have a wallet (both in Wallet) to collect it.';
  if (seed.rewards_enabled === false) return 'Create a wallet so your posts can earn QAV.';
  return null;
}

function exclusiveLine(seed: Seed): string | null {
  if (!seed.exclusive) return null;
  const lead = 'Exclusive to the QAV Network.';
  if (seed.content_type === 'video') {
    return seed.teaser
      ? `${lead} Here's your ${seed.teaser_seconds || 5}-second teaser: share it, and the full clip stays for QAV accounts.`
      : `${lead} The teaser is still being made; you can share the link now.`;
  }
  return seed.download
    ? `${lead} Share it: people see the title and come to QAV to download it.`
    : `${lead} Share it: people see the title and come to QAV to read it.`;
}

/** The success lines of a post. */
export function postedLines(seed: Seed, attempts: number): string[] {
  const lines = [postedHeadline(attempts), creditLine(seed), exclusiveLine(seed)];
  if (seed.download) lines.push("It's being checked for viruses: it can be downloaded once the scan passes.");
  return lines.filter((line): line is string => line !== null);
}

/** "X", "X and LinkedIn", "X, LinkedIn and Substack". */
export function joinLabels(labels: readonly string[]): string {
  if (labels.length < 2) return labels.join('');
  return `${labels.slice(0, -1).join(', ')} and ${labels[labels.length - 1]}`;
}

export interface PostedAreas {
  result: HTMLElement;
  buttons: HTMLElement;
  notes: HTMLElement;
}

const labelOf = (id: ShareTargetId) => SHARE_TARGETS.find((target) => target.id === id)?.label ?? id;

function shareButton(seed: Seed, targets: ShareTargetId[], notes: HTMLElement): HTMLElement {
  const lead = seed.teaser && targets.includes('x') ? 'Share teaser' : 'Share';
  const button = el('button.btn.small', { type: 'button' }, `${lead} on ${joinLabels(targets.map(labelOf))}`);
  button.onclick = async () => {
    const results = await shareSeed(seed, targets);
    if (!notes.isConnected) return;
    fill(notes, results.map((result) => el('div', el('b', `${labelOf(result.target)}: `), result.note)));
  };
  return button;
}

function saveTeaserButton(seed: Seed): HTMLElement {
  return el('button.btn.secondary.small', {
    type: 'button',
    onclick: async () => {
      const folder = await saveTeaser(seed);
      if (folder) showToast(`Teaser saved to ${folder}. Attach it to your LinkedIn or Substack post.`);
      else showToast("Couldn't save the teaser.", true);
    },
  }, 'Save teaser');
}

function teaserPlayer(seed: Seed, result: HTMLElement): HTMLVideoElement {
  const teaser = el('video', { muted: true, loop: true, autoplay: true, playsInline: true, style: 'max-width: 320px; width: 100%' });
  registerPlayer(teaser);
  teaser.src = app().client.media(seed.teaser);
  result.append(teaser, el('div.small.muted', `Your ${seed.teaser_seconds || 5}-second teaser. The full clip is only on QAV.`));
  return teaser;
}

/** Shows a successful post; returns what releases its teaser player. */
export function showPosted(seed: Seed, attempts: number, chosen: readonly ShareTargetId[], areas: PostedAreas): () => void {
  fill(areas.result, postedLines(seed, attempts).map((line, index) => el(index === 0 ? 'div.success.posted-head' : 'div.small', line)));
  const teaser = seed.exclusive && seed.teaser ? teaserPlayer(seed, areas.result) : null;
  const offered = seed.exclusive ? shareTargets(seed) : [];
  const targets = chosen.filter((id) => offered.includes(id));
  fill(areas.notes);
  fill(areas.buttons,
    targets.length > 0 ? shareButton(seed, targets, areas.notes) : null,
    // Any chosen target but X gets the file itself, even one the node offers no link for.
    seed.teaser && chosen.some((id) => id !== 'x') ? saveTeaserButton(seed) : null,
    el('button.btn.secondary.small', { type: 'button', onclick: () => navigate({ name: 'seed', id: seed.id, seed }) }, 'View your post'));
  if (seed.first_post_bonus) {
    coinBurst(seed.first_post_bonus, 'First post bonus!');
    void collectEarnings(app().state).catch(() => {});
  }
  return () => {
    if (teaser) releasePlayer(teaser);
  };
}
