// One rendering of a seed on its page: author, title, text, media, statistics, buttons and
// comments. A rendering is replaced whole when the seed's access changes (its play links were
// refused); everything it set up goes with it.
import { KIND_LABELS, firstLine, mediaKind } from '../../node/seed';
import type { Seed, SeedKind } from '../../node/types';
import { errorText } from '../../node/errors';
import { app } from '../../state/app';
import { avatarBadge } from '../../ui/avatar';
import { copyText } from '../../ui/clipboard';
import { el, fill } from '../../ui/dom';
import { videoStarted } from '../../ui/first-frame';
import { openExternal } from '../../ui/external';
import { formatBytes, handleText } from '../../ui/format';
import { showToast } from '../../ui/toast';
import { textWithLinks } from '../../shell/linked-text';
import { goBack, openProfile } from '../../shell/navigation';
import { followButton, noteFollowing, onSeedChange, shareOnX, toggleBookmark, toggleLike } from '../../social';
import { EXCLUSIVE_BADGE, VERIFY_TO_SEE, accessFor, cachedPlayLinks, goldLink, lockedPrompt, openToViewer, playLinks, type Access } from './access';
import { renderComments } from './comments';
import { openEditHistory } from './edit-history';
import { mediaHost } from './media';
import { openSeedMenu } from './menu';
import { watchDwell } from './played';

export interface Rendering {
  /** Ends this rendering: listeners, observers, the 3D view. */
  dispose(): void;
  /**
   * Settles once the seed's video shows its first frame, fails or had VIDEO_HEAD_START_MS; at
   * once for a seed without a video. Requests the page can put off wait for it.
   */
  readonly started: Promise<void>;
}

/**
 * How long a video's load goes first at most. The engine takes requests, answers and their
 * rendering in turn: the page's others, sent with the video's, held its first frame back by a
 * third, while a video that cannot start must not keep the comments away for long.
 */
export const VIDEO_HEAD_START_MS = 1000;

function link(text: string, onclick: () => void, className = ''): HTMLElement {
  return el(`a${className}`, { href: '#', onclick: (event: Event) => { event.preventDefault(); onclick(); } }, text);
}

export function statsText(seed: Seed, kind: SeedKind): string {
  const parts = [
    KIND_LABELS[kind],
    typeof seed.file_size === 'number' ? formatBytes(seed.file_size) : '',
    `${seed.views ?? 0} views`,
    `${seed.likes ?? 0} likes`,
    `${seed.comments ?? 0} comments`,
    `earned ${Number(seed.qav_earned ?? 0).toFixed(2)} QAV`,
  ].filter(Boolean);
  const tags = seed.tags ?? [];
  return parts.join(' · ') + (tags.length > 0 ? `\nTags: ${tags.join(', ')}` : '');
}

function buttons(seed: Seed, kind: SeedKind): HTMLElement[] {
  const small = (label: string, onclick: () => void, on = false, pressed?: boolean) =>
    el(on ? 'button.btn.small.secondary.on' : 'button.btn.small.secondary', {
      type: 'button', 'aria-pressed': pressed === undefined ? undefined : String(pressed), onclick,
    }, label);
  const row = [
    small(seed.liked ? '♥ Liked' : '♡ Like', () => void toggleLike(seed), seed.liked === true, seed.liked === true),
    small(seed.bookmarked ? '★ Bookmarked' : '☆ Bookmark', () => void toggleBookmark(seed), false, seed.bookmarked === true),
    small('Share on X', () => void shareOnX(seed)),
    small('Copy link', async () => {
      if (await copyText(app().client.shareUrl(seed.id))) showToast('Share link copied.');
      else showToast("Couldn't copy the link.", true);
    }),
  ];
  if (kind === 'other' && seed.full && !seed.download) {
    row.push(small('Open the original file', () => void openExternal(app().client.media(seed.full))));
  }
  return row;
}

/** "@owner · 3h", and " · Edited" (opening the history) once the seed was edited. */
function handleLine(seed: Seed): HTMLElement {
  const handle = el('div.small.muted.handle', handleText(seed.owner, seed.created_at));
  if (seed.edited_at) handle.append(link(' · Edited', () => void openEditHistory(seed), '.muted'));
  return handle;
}

function author(seed: Seed, disposers: (() => void)[], signal: AbortSignal): HTMLElement {
  // A report or block is answered after its sheet closed: the user may have gone elsewhere since.
  const leave = () => {
    if (!signal.aborted) goBack();
  };
  const handle = handleLine(seed);
  // An edit made here marks the post as edited at once.
  disposers.push(onSeedChange(seed.id, () => handle.replaceChildren(...handleLine(seed).childNodes)));
  const avatar = avatarBadge(seed.owner, seed.owner_avatar);
  avatar.addEventListener('click', () => openProfile(seed.owner));
  return el('div.author',
    avatar,
    el('div.who', link(seed.owner, () => openProfile(seed.owner), '.name'), handle),
    followButton(seed.owner, disposers),
    el('button.iconbtn.more', { type: 'button', title: 'More', 'aria-label': 'More', onclick: () => void openSeedMenu(seed, leave) }, '•••'));
}

function descriptionText(seed: Seed, kind: SeedKind): string {
  return (seed.description ?? '').trim() || (kind === 'text' ? '' : 'No description.');
}

/** The text under the title: an exclusive text seed's comes from its play links. */
function bodyText(seed: Seed, kind: SeedKind, access: Access, box: HTMLElement, signal: AbortSignal, rerender: () => void): void {
  if (!(seed.exclusive && kind === 'text')) {
    box.replaceChildren(...textWithLinks(descriptionText(seed, kind)));
    return;
  }
  if (access === 'login' || access === 'verify') return;
  box.textContent = 'Loading the post…';
  playLinks(seed).then(
    (links) => {
      if (signal.aborted) return;
      if (!links) rerender();
      else box.replaceChildren(...textWithLinks(links.text ?? ''));
    },
    (error: unknown) => {
      if (!signal.aborted) showToast(errorText(error), true);
    },
  );
}

/** Renders the seed into body; `rerender` is called when the seed must be rendered again. */
export function renderSeed(seed: Seed, body: HTMLElement, pageSignal: AbortSignal, rerender: () => void): Rendering {
  const scope = new AbortController();
  const signal = AbortSignal.any([pageSignal, scope.signal]);
  const disposers: (() => void)[] = [];
  noteFollowing(seed.owner, seed.following);
  const kind = mediaKind(seed);
  const access = accessFor(seed);
  const title = el('h1.title');
  const drawTitle = () => {
    // A text seed whose title is its first line shows that line once, in the text.
    const hidden = !seed.title || (kind === 'text' && seed.title === firstLine(seed.description ?? ''));
    title.textContent = seed.title ?? '';
    title.classList.toggle('hidden', hidden);
  };
  drawTitle();
  const text = el(kind === 'text' ? 'div.text.big' : 'div.text');
  bodyText(seed, kind, access, text, signal, rerender);
  const host = mediaHost({ seed, kind, access, signal, disposers, rerender });
  const prompt = seed.exclusive && !seed.download ? lockedPrompt(kind === 'video' ? 'video' : 'text', access) : '';
  const stats = el('div.small.muted.seed-stats');
  const row = el('div.seed-buttons');
  const comments = el('div.comments-host');
  const redraw = () => {
    stats.textContent = statsText(seed, kind);
    fill(row, buttons(seed, kind));
  };
  redraw();
  fill(body,
    author(seed, disposers, pageSignal),
    seed.repost_of ? el('div.repost', `Repost of @${seed.repost_of.owner ?? ''}. Credit goes to the original.`) : null,
    seed.exclusive ? el('span.badge.exclusive', EXCLUSIVE_BADGE) : null,
    title,
    kind === 'text' ? [text, host] : [host, text],
    prompt ? goldLink(prompt, access, { name: 'seed', id: seed.id }, VERIFY_TO_SEE) : null,
    stats,
    row,
    el('h3.comments-head', 'Comments'),
    comments);
  // An edit made here shows at once: the title, and the text (an exclusive text's is in its links).
  disposers.push(onSeedChange(seed.id, () => {
    redraw();
    drawTitle();
    const links = cachedPlayLinks(seed.id);
    if (!seed.exclusive) text.replaceChildren(...textWithLinks(descriptionText(seed, kind)));
    else if (kind === 'text' && links) text.replaceChildren(...textWithLinks(links.text ?? ''));
  }));
  if (kind === 'text' || kind === 'image') {
    const watched = kind === 'text' ? text : host ?? text;
    void openToViewer(seed, access).then((open) => {
      if (open && !signal.aborted) disposers.push(watchDwell(watched, seed, 2000, true));
    });
  }
  const video = host?.querySelector('video');
  const started = video ? videoStarted(video, signal, VIDEO_HEAD_START_MS) : Promise.resolve();
  renderComments(comments, seed, signal, started);
  return {
    started,
    dispose() {
      scope.abort();
      for (const dispose of disposers.splice(0)) dispose();
    },
  };
}
