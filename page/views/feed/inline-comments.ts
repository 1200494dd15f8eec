// The comment box a card opens under itself: the latest few comments and a reply field.
import { errorText } from '../../node/errors';
import type { Seed } from '../../node/types';
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { showToast } from '../../ui/toast';
import { currentRoute, navigate } from '../../shell/navigation';
import { seedChanged } from '../../social/seed-events';
import { commentRow } from '../seed/shared';

const SHOWN = 5;

function replyRow(seed: Seed, list: HTMLElement): HTMLElement {
  const { client, state } = app();
  const field = el('input', { placeholder: 'Write a comment…', maxLength: 1000 });
  const reply = el('button.btn.small', { type: 'button', disabled: true, dataset: { send: '' } }, 'Reply');
  const update = () => {
    reply.disabled = field.disabled || field.value.trim() === '';
  };
  const send = async () => {
    const text = field.value.trim();
    if (text === '') return;
    field.disabled = true;
    update();
    try {
      const answer = await client.comment(seed.id, text);
      field.value = '';
      seed.comments = typeof answer?.comment_count === 'number' ? answer.comment_count : (seed.comments || 0) + 1;
      list.querySelector('.none')?.remove();
      const made = answer?.comment;
      list.prepend(made ? commentRow(made.owner, made.text, made.created_at) : commentRow(state.user, text, new Date().toISOString()));
      seedChanged(seed);
    } catch (error) {
      showToast(errorText(error), true);
    } finally {
      field.disabled = false;
      update();
    }
  };
  field.addEventListener('input', update);
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') void send();
  });
  reply.addEventListener('click', () => void send());
  return el('div.row.comment-reply', field, reply);
}

async function loadComments(seed: Seed, list: HTMLElement, signal?: AbortSignal): Promise<void> {
  const { client, state } = app();
  try {
    const comments = await client.comments(seed.id, 0, signal);
    if (signal?.aborted) return;
    const shown = comments.filter((comment) => !state.isHiddenForMe({ owner: comment.owner })).slice(0, SHOWN);
    fill(list, shown.length > 0 ? shown.map((comment) => commentRow(comment.owner, comment.text, comment.created_at)) : el('div.muted.small.none', 'No comments yet. Be the first.'));
    if (comments.length > shown.length) {
      const total = seed.comments || comments.length;
      list.appendChild(el('button.linkbtn.small', {
        type: 'button', onclick: () => navigate({ name: 'seed', id: seed.id, seed }),
      }, `View all ${total} comments`));
    }
  } catch {
    if (!signal?.aborted) fill(list, el('div.muted.small', "Couldn't load comments."));
  }
}

/** Fills the host with the seed's comment box; a signal ends the loading when the card goes away. */
export function inlineComments(seed: Seed, host: HTMLElement, signal?: AbortSignal): void {
  const list = el('div.comment-list', el('div.muted.small', 'Loading comments…'));
  const loggedIn = app().state.loggedIn;
  fill(host,
    list,
    loggedIn
      ? replyRow(seed, list)
      : el('button.btn.secondary.small', { type: 'button', onclick: () => navigate({ name: 'login', back: currentRoute() }) }, 'Log in to comment'),
    el('button.linkbtn.small', { type: 'button', onclick: () => navigate({ name: 'seed', id: seed.id, seed }) }, 'Open the post'));
  void loadComments(seed, list, signal);
}
