// The comments under a seed on its page: the reply box (or a way to log in) and the first 50.
import { errorText } from '../../node/errors';
import type { Comment, NodeTime, Seed } from '../../node/types';
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { handleLabel } from '../../ui/handle';
import { showToast } from '../../ui/toast';
import { textWithLinks } from '../../shell/linked-text';
import { navigate, openProfile } from '../../shell/navigation';
import { seedChanged } from '../../social';

export function commentRow(owner: string, text: string, time: NodeTime | undefined): HTMLElement {
  return el('div.comment',
    el('div.body',
      el('div.who',
        el('a.name', { href: '#', onclick: (event: Event) => { event.preventDefault(); openProfile(owner); } }, owner),
        handleLabel(owner, time)),
      el('div.text', textWithLinks(text))));
}

function replyBox(seed: Seed, list: HTMLElement): HTMLElement {
  const area = el('textarea', { placeholder: 'Post your reply', maxLength: 2000, rows: 2 });
  const reply = el('button.btn.small', { type: 'button', disabled: true, dataset: { send: '' } }, 'Reply');
  area.addEventListener('input', () => {
    reply.disabled = area.value.trim() === '';
  });
  reply.addEventListener('click', async () => {
    reply.disabled = true;
    try {
      const answer = await app().client.comment(seed.id, area.value.trim());
      area.value = '';
      seed.comments = typeof answer?.comment_count === 'number' ? answer.comment_count : (seed.comments || 0) + 1;
      if (answer?.comment) list.prepend(commentRow(answer.comment.owner, answer.comment.text, answer.comment.created_at));
      list.querySelector('.none')?.remove();
      seedChanged(seed);
    } catch (error) {
      showToast(errorText(error), true);
      reply.disabled = false;
    }
  });
  return el('div.reply-row', area, reply);
}

function loginLine(seed: Seed): HTMLElement {
  return el('div.small.muted.reply-row',
    el('a', { href: '#', onclick: (event: Event) => {
      event.preventDefault();
      navigate({ name: 'login', back: { name: 'seed', id: seed.id } });
    } }, 'Log in'),
    ' to reply.');
}

function visible(comments: Comment[]): Comment[] {
  const blocked = app().state.blocked;
  return comments.filter((comment) => !blocked.has(String(comment.owner).toLowerCase()));
}

/**
 * Fills the host with the reply box and the comments, asked for once `ready` settles; nothing is
 * asked for after the signal aborted, and answers that come after it are dropped.
 */
export function renderComments(host: HTMLElement, seed: Seed, signal: AbortSignal, ready: Promise<void>): void {
  const list = el('div.comments', 'Loading…');
  fill(host, app().state.loggedIn ? replyBox(seed, list) : loginLine(seed), list);
  void ready.then(() => {
    if (!signal.aborted) loadComments(list, seed, signal);
  });
}

function loadComments(list: HTMLElement, seed: Seed, signal: AbortSignal): void {
  app().client.comments(seed.id, 0, signal).then(
    (comments) => {
      if (signal.aborted) return;
      const shown = visible(comments);
      fill(list, shown.length === 0 ? el('div.none.muted', 'No comments yet.') : shown.map((c) => commentRow(c.owner, c.text, c.created_at)));
    },
    () => {
      if (!signal.aborted) fill(list, "Couldn't load comments.");
    },
  );
}
