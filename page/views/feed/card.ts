// A seed as a card in a feed: its creator, text, media and actions, with a comment box that opens
// under it. The card redraws when its seed changes; its media keeps playing through a redraw.
import { firstLine, mediaKind } from '../../node/seed';
import type { Seed } from '../../node/types';
import { avatarBadge } from '../../ui/avatar';
import { el } from '../../ui/dom';
import { handleLabel } from '../../ui/handle';
import { textWithLinks } from '../../shell/linked-text';
import { navigate, openProfile } from '../../shell/navigation';
import type { Disposer } from '../../shell/routes';
import { followButton, noteFollowing } from '../../social/follow';
import { onSeedChange } from '../../social/seed-events';
import { EXCLUSIVE_BADGE, accessFor, lockedLink, openEditHistory, openSeedMenu } from '../seed/shared';
import { actionBar } from './actions';
import { watchAdView } from './ad-view';
import { inlineComments } from './inline-comments';
import { mediaBlock } from './media';
import type { SeedAd } from './order';
import { truncateText } from './texts';

export interface Card {
  el: HTMLElement;
  dispose: () => void;
}

/** A click on these (or inside them) is theirs; anywhere else on a card opens the seed. */
const OWN_CLICKS = 'button, a, video, audio, canvas, .no-open';
/**
 * Whether the card's media is in use, so that a redraw would stop it: a live 3D view, or a player
 * that plays or was played. An audio player nobody started is drawn again like the rest.
 */
function mediaInUse(card: HTMLElement): boolean {
  const media = card.querySelector('.media');
  if (!media) return false;
  if (media.querySelector('canvas')) return true;
  return [...media.querySelectorAll<HTMLMediaElement>('video, audio')].some((player) => !player.paused || player.currentTime > 0);
}

function runAll(disposers: Disposer[]): void {
  for (const dispose of disposers.splice(0)) dispose();
}

export function seedCard(seed: Seed, onHidden: () => void, ad: SeedAd | undefined = seed.ad): Card {
  const kind = mediaKind(seed);
  noteFollowing(seed.owner, seed.following);
  // Focusable, so that j and k can step through the cards and Enter opens the one in focus.
  const card = el('article.card', { tabindex: 0, dataset: { id: seed.id, owner: seed.owner } });
  card.addEventListener('click', (event) => {
    const target = event.target as Element | null;
    if (target?.closest(OWN_CLICKS)) return;
    navigate({ name: 'seed', id: seed.id, seed });
  });
  const life = new AbortController();
  const disposers: Disposer[] = [];
  // One comment box for the card's life: a redraw puts the same box back, open or not. Clicks in
  // it (into the field, on a comment) are the box's own, not a way into the seed.
  const comments = el('div.inline-comments.no-open.hidden');
  const toggleComments = () => {
    const opening = comments.classList.contains('hidden');
    comments.classList.toggle('hidden', !opening);
    if (opening) inlineComments(seed, comments, life.signal);
  };

  const render = () => {
    const access = accessFor(seed);
    const text = (seed.description || seed.desc || '').trim();
    const hideTitle = kind === 'text' && seed.title === firstLine(text);
    card.replaceChildren(
      el('div.no-open', {
        style: 'cursor: pointer', role: 'link', tabindex: 0, 'aria-label': `Profile of @${seed.owner}`, onclick: () => openProfile(seed.owner),
      }, avatarBadge(seed.owner, seed.owner_avatar)),
      el('div.post',
        el('div.who',
          el('span.name.no-open', { style: 'cursor: pointer', role: 'link', tabindex: 0, onclick: () => openProfile(seed.owner) }, seed.owner),
          handleLabel(seed.owner, seed.created_at),
          ad && el('span.sponsored', { title: 'A creator paid QAV to show this post. 70% of it goes to creators.' }, ad.label || 'Sponsored'),
          followButton(seed.owner, disposers, { small: true }),
          seed.edited_at && el('a.small', {
            href: '#', style: 'color: var(--text-2); margin-left: 4px',
            onclick: (event: Event) => {
              event.preventDefault();
              void openEditHistory(seed);
            },
          }, '· Edited'),
          el('button.iconbtn.more', { type: 'button', title: 'More', 'aria-label': 'More', onclick: () => void openSeedMenu(seed, onHidden) }, '•••')),
        seed.repost_of && el('div.repost', `Repost of @${seed.repost_of.owner ?? ''}. Credit goes to the original.`),
        seed.exclusive && el('span.badge.exclusive', EXCLUSIVE_BADGE),
        !hideTitle && seed.title && el('h3', seed.title),
        text && el('div.text', textWithLinks(truncateText(text, kind === 'text' ? 600 : 200))),
        mediaBlock(seed, kind, access, disposers),
        lockedLink(seed, kind, access),
        actionBar(seed, toggleComments),
        comments));
  };

  render();
  // The ad is watched over the card's whole life, not per drawing: a like must not restart it.
  const stopAdWatch = ad?.token ? watchAdView(card, ad.token) : null;
  const stopListening = onSeedChange(seed.id, () => {
    if (mediaInUse(card)) {
      card.querySelector('div.actions')?.replaceWith(actionBar(seed, toggleComments));
      return;
    }
    runAll(disposers);
    render();
  });
  return {
    el: card,
    dispose: () => {
      stopListening();
      stopAdWatch?.();
      life.abort();
      runAll(disposers);
    },
  };
}
