// The seed page's media box, by kind. An exclusive seed's file comes from its play links (the node
// leaves `full` out of an exclusive seed's record); a locked one shows only its public teaser.
import { TOUCH } from '../../viewer/budget';
import { loadViewer } from '../../viewer/loader';
import { errorText } from '../../node/errors';
import type { PlayLinks, Seed, SeedKind } from '../../node/types';
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { controlsAfterFirstFrame } from '../../ui/first-frame';
import { registerPlayer, releasePlayer } from '../../ui/players';
import { playLinks, type Access } from './access';
import { downloadBlock } from './download-block';
import { reportPlayed, trackPlayback, watchDwell } from './played';

/** What the media box needs of the page around it. */
export interface MediaContext {
  seed: Seed;
  kind: SeedKind;
  access: Access;
  /** Aborted when this rendering of the page ends. */
  signal: AbortSignal;
  disposers: (() => void)[];
  /** Renders the whole seed again: its play links were refused, so the access changed. */
  rerender(): void;
}

const media = (path: string | undefined) => app().client.media(path);

/**
 * The seed's file and stream: its own for a public seed, from the play links for an exclusive one
 * the user may see; null when the links were refused (the page is rendered again) or the page left.
 */
async function sources(ctx: MediaContext): Promise<Pick<PlayLinks, 'full' | 'stream'> | null> {
  if (!ctx.seed.exclusive) return { full: ctx.seed.full, stream: ctx.seed.stream };
  const links = await playLinks(ctx.seed);
  if (ctx.signal.aborted) return null;
  if (!links) ctx.rerender();
  return links;
}

function locked(ctx: MediaContext): boolean {
  return ctx.seed.exclusive === true && (ctx.access === 'login' || ctx.access === 'verify');
}

function thumbnail(seed: Seed): HTMLImageElement | null {
  return seed.thumb ? el('img', { src: media(seed.thumb), alt: seed.title ?? '' }) : null;
}

function imageBox(ctx: MediaContext, box: HTMLElement): void {
  const show = (path: string | undefined) => {
    const image = el('img', { src: media(path), alt: ctx.seed.title ?? '' });
    image.addEventListener('error', () => fill(box, el('div.notice.error', "This image couldn't be opened.")), { once: true });
    fill(box, image);
  };
  if (locked(ctx)) {
    fill(box, thumbnail(ctx.seed));
    return;
  }
  if (!ctx.seed.exclusive) return show(ctx.seed.full || ctx.seed.thumb);
  void sources(ctx).then(
    (links) => {
      if (links) show(links.full || ctx.seed.thumb);
    },
    () => {
      if (!ctx.signal.aborted) fill(box, el('div.notice.error', "This image couldn't be opened."));
    },
  );
}

function teaser(ctx: MediaContext, video: HTMLVideoElement, box: HTMLElement, after: HTMLElement): void {
  const { seed } = ctx;
  if (!seed.teaser) {
    fill(box, el('div.notice', "The teaser isn't ready yet. Try again in a minute."));
    return;
  }
  video.src = media(seed.teaser);
  after.textContent = `${seed.teaser_seconds || 5}-second preview. The full clip is only for QAV accounts.`;
}

/** A player of this rendering: paused with the others, and released when the rendering ends. */
function player<E extends HTMLMediaElement>(ctx: MediaContext, element: E): E {
  registerPlayer(element);
  ctx.disposers.push(() => releasePlayer(element));
  return element;
}

/** Plays the seed itself, which counts as a view of it (a teaser does not). */
function playSeed(ctx: MediaContext, element: HTMLMediaElement, path: string | undefined): void {
  element.src = media(path);
  trackPlayback(element, ctx.seed, true);
}

function videoBox(ctx: MediaContext, box: HTMLElement, after: HTMLElement): void {
  const { seed } = ctx;
  const video = player(ctx, el('video', { playsInline: true, muted: true }));
  if (seed.thumb) video.poster = media(seed.thumb);
  fill(box, video);
  ctx.disposers.push(controlsAfterFirstFrame(video, box));
  if (!seed.exclusive) return playSeed(ctx, video, seed.stream || seed.full);
  if (locked(ctx)) return teaser(ctx, video, box, after);
  void sources(ctx).then(
    (links) => {
      if (links) playSeed(ctx, video, links.stream || links.full);
    },
    () => {
      if (!ctx.signal.aborted) teaser(ctx, video, box, after);
    },
  );
}

function audioBox(ctx: MediaContext, box: HTMLElement): void {
  fill(box, thumbnail(ctx.seed));
  if (locked(ctx)) return;
  const audio = player(ctx, el('audio', { controls: true, preload: 'metadata', style: 'width: 100%' }));
  box.append(audio);
  void sources(ctx).then(
    (links) => {
      if (links) playSeed(ctx, audio, links.stream || links.full);
    },
    () => {},
  );
}

function modelBox(ctx: MediaContext, box: HTMLElement): void {
  const caption = el('div.note', 'Loading 3D…');
  let view: { resetView(): void; dispose(): void; canvas: HTMLCanvasElement } | null = null;
  const reset = el('button.btn.small.secondary.corner', { type: 'button', title: 'Reset view (or double-click)', onclick: () => view?.resetView() }, 'Reset view');
  fill(box, caption, reset);
  ctx.disposers.push(() => view?.dispose());
  const fail = (error: unknown) => {
    if (ctx.signal.aborted) return;
    view?.dispose();
    view = null;
    fill(box, thumbnail(ctx.seed), el('div.note', errorText(error)));
  };
  if (locked(ctx)) {
    fill(box, thumbnail(ctx.seed));
    return;
  }
  void (async () => {
    const links = await sources(ctx);
    if (!links) return;
    if (!links.full) throw new Error("This model isn't available.");
    const viewer = await loadViewer();
    if (ctx.signal.aborted) return;
    const model = new viewer.ModelView(box, { onStatus: (status) => { caption.textContent = status; } });
    view = model;
    await model.load(media(links.full));
    if (ctx.signal.aborted) return;
    ctx.disposers.push(watchDwell(box, ctx.seed, 3000, true));
    model.canvas.addEventListener('pointerdown', () => void reportPlayed(ctx.seed, true), { once: true });
  })().catch(fail);
}

function otherBox(ctx: MediaContext, box: HTMLElement): void {
  fill(box, thumbnail(ctx.seed));
  if (ctx.seed.download) box.after(downloadBlock(ctx.seed));
}

export const MODEL_HINT = TOUCH
  ? 'Drag to turn · pinch to zoom · two fingers to pan · double-tap to reset'
  : 'Drag to orbit · Ctrl + wheel to zoom · right-drag to pan · double-click to reset';

/** The media box and what goes under it (the teaser note, the 3D hint, the download block). */
export function mediaHost(ctx: MediaContext): HTMLElement | null {
  const after = el('div.small.muted.hint');
  switch (ctx.kind) {
    case 'image': {
      const box = el('div.media');
      imageBox(ctx, box);
      return el('div', box, after);
    }
    case '3d': {
      const box = el('div.media.model');
      modelBox(ctx, box);
      // A locked model shows only its thumbnail: there is nothing to orbit.
      if (!locked(ctx)) after.textContent = MODEL_HINT;
      return el('div', box, after);
    }
    case 'video': {
      const box = el('div.media');
      videoBox(ctx, box, after);
      return el('div', box, after);
    }
    case 'audio': {
      const box = el('div.media.audio');
      audioBox(ctx, box);
      return el('div', box);
    }
    case 'other': {
      const wrap = el('div');
      const box = el('div.media');
      wrap.append(box);
      otherBox(ctx, box);
      if (!ctx.seed.thumb) box.remove();
      return wrap;
    }
    default:
      return null;
  }
}

