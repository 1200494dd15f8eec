// The box at the top of the home feed: start a post here and finish it in the composer.
import { app } from '../../state/app';
import { avatarBadge } from '../../ui/avatar';
import { el } from '../../ui/dom';
import { navigate } from '../../shell/navigation';
import { gatePosting } from '../../shell/posting-gate';

/** The user's avatar, drawn again when their photo becomes known or changes while it is shown. */
function ownAvatar(signal: AbortSignal): HTMLElement {
  const { state } = app();
  let shown = state.avatar;
  let badge = avatarBadge(state.user, shown);
  const stop = state.onChange(() => {
    if (state.avatar === shown || !state.loggedIn) return;
    shown = state.avatar;
    const next = avatarBadge(state.user, shown);
    badge.replaceWith(next);
    badge = next;
  });
  signal.addEventListener('abort', stop, { once: true });
  return badge;
}

/** The box; signal is the feed's, so a check answered after the user moved on opens nothing. */
export function quickComposer(signal: AbortSignal): HTMLElement {
  const area = el('textarea', { placeholder: "What's happening?", maxLength: 5000, rows: 2 });
  const post = el('button.btn.small', { type: 'button', disabled: true, dataset: { send: '' } }, 'Post');
  area.addEventListener('input', () => {
    post.disabled = area.value.trim() === '';
  });
  const open = (pick?: 'media' | 'file') => () =>
    void gatePosting(() => {
      if (!signal.aborted) navigate(pick ? { name: 'post', text: area.value, pick } : { name: 'post', text: area.value });
    });
  post.addEventListener('click', open());
  return el('div.card.quick-composer',
    ownAvatar(signal),
    el('div.post',
      area,
      el('div.row',
        el('button.iconbtn', { type: 'button', title: 'Photo or video', onclick: open('media') }, '⊕ Media'),
        el('button.iconbtn', { type: 'button', title: '3D model, audio or another file', onclick: open('file') }, '✧ 3D'),
        el('div.grow'),
        post)));
}
