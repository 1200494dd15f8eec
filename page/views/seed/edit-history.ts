// Every version of a seed's text, newest first.
import type { Seed, SeedEdit } from '../../node/types';
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { timeAgo } from '../../ui/format';
import { openSheet } from '../../ui/sheet';

const MAX_TEXT = 400;

function version(edit: SeedEdit, newest: boolean): HTMLElement {
  const text = edit.description && edit.description !== edit.title ? edit.description : '';
  const chars = Array.from(text);
  const tags = edit.tags ?? [];
  return el('div.comment.version',
    el('div.small.muted', `${timeAgo(edit.edited_at)}${newest ? ' · current' : ''}`),
    el('b', edit.title ?? ''),
    text ? el('div.text', chars.length > MAX_TEXT ? `${chars.slice(0, MAX_TEXT).join('')}…` : text) : null,
    tags.length > 0 ? el('div.small.muted', tags.map((tag) => `#${tag}`).join('  ')) : null);
}

export async function openEditHistory(seed: Seed): Promise<void> {
  const list = el('div.history', 'Loading…');
  const closed = openSheet((close) => [
    el('h3', 'Edit history'),
    el('p.small.muted', "Every version of this post's text, newest first."),
    list,
    el('div.btns', el('button.btn.secondary.block', { type: 'button', onclick: () => close() }, 'Close')),
  ]);
  app().client.edits(seed.id).then(
    (edits) => fill(list, edits.length === 0 ? "This post hasn't been edited." : edits.map((edit, index) => version(edit, index === 0))),
    () => fill(list, "Couldn't load the history."),
  );
  await closed;
}
