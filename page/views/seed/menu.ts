// The "•••" menu of a seed: promote, edit and see the edits of one's own post; report or block
// someone else's.
import { errorText } from '../../node/errors';
import type { Seed } from '../../node/types';
import { app } from '../../state/app';
import { el } from '../../ui/dom';
import { confirmSheet, openSheet } from '../../ui/sheet';
import { showToast } from '../../ui/toast';
import { navigate } from '../../shell/navigation';
import { openEditHistory } from './edit-history';
import { openEditSheet } from './edit-sheet';
import { REPORT_REASONS } from './texts';

type Choice = 'promote' | 'edit' | 'history' | 'report' | 'block';

function choices(seed: Seed, close: (choice?: Choice) => void) {
  const button = (label: string, choice: Choice, style = 'secondary') =>
    el(`button.btn.${style}.block`, { type: 'button', onclick: () => close(choice) }, label);
  const own = app().state.isMine(seed)
    ? [button('Promote this post (ad)', 'promote'), button('Edit post', 'edit'), seed.edited_at ? button('Edit history', 'history') : null]
    : [button('Report post', 'report'), button(`Block @${seed.owner}`, 'block', 'danger')];
  return el('div.btns.flush', own, el('button.btn.secondary.block', { type: 'button', onclick: () => close() }, 'Cancel'));
}

async function report(seed: Seed, onHidden: () => void): Promise<void> {
  const reason = await openSheet<string>((close) => [
    el('h3', 'Why are you reporting this post?'),
    el('div.btns.flush',
      REPORT_REASONS.map(([code, label]) => el('button.btn.secondary.block', { type: 'button', onclick: () => close(code) }, label)),
      el('button.btn.secondary.block', { type: 'button', onclick: () => close() }, 'Cancel')),
  ]);
  if (!reason) return;
  const { client, state } = app();
  try {
    await client.report(seed.id, reason);
    state.reported.add(seed.id);
    onHidden();
    showToast("Thanks for reporting. We've hidden this post for you.");
  } catch (error) {
    showToast(errorText(error), true);
  }
}

async function block(seed: Seed, onHidden: () => void): Promise<void> {
  const who = `@${seed.owner}`;
  if (!(await confirmSheet(`Block ${who}?`, "You won't see their posts. They aren't told.", `Block ${who}`, true))) return;
  const { client, state } = app();
  try {
    await client.block(seed.owner);
    state.blocked.add(seed.owner.toLowerCase());
    onHidden();
    showToast(`Blocked ${who}.`);
  } catch (error) {
    showToast(errorText(error), true);
  }
}

/** Opens the menu and runs the chosen action; onHidden removes the seed from where it was shown. */
export async function openSeedMenu(seed: Seed, onHidden: () => void): Promise<void> {
  if (!app().state.loggedIn) {
    showToast('Log in to report a post or block an account.');
    return;
  }
  const choice = await openSheet<Choice>((close) => choices(seed, close), { label: `Post by @${seed.owner}` });
  if (choice === 'promote') navigate({ name: 'promote', seedId: seed.id, seed });
  else if (choice === 'edit') await openEditSheet(seed);
  else if (choice === 'history') await openEditHistory(seed);
  else if (choice === 'report') await report(seed, onHidden);
  else if (choice === 'block') await block(seed, onHidden);
}
