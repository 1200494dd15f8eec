// The media part of a card: a picture, a 3D model that starts its viewer when it comes near the
// screen, a player, a download, or nothing for a text.
import { KIND_LABELS } from '../../node/seed';
import type { Seed, SeedKind } from '../../node/types';
import { app } from '../../state/app';
import { el } from '../../ui/dom';
import { releasePlayer } from '../../ui/players';
import type { Disposer } from '../../shell/routes';
import { attachLazyModel } from '../../viewer/loader';
import { downloadBlock, trackPlayback, type Access } from '../seed/shared';
import { thumbImage } from './thumb';
import { videoBlock } from './video';

const COARSE_POINTER = typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;

function modelBlock(seed: Seed, disposers: Disposer[]): HTMLElement {
  const caption = el('div.note');
  const box = el('div.media.model', {
    title: COARSE_POINTER ? undefined : 'Drag to turn · Ctrl + wheel to zoom · double-click to reset',
  },
  el('span.tag', '3D'),
  thumbImage(seed) ?? el('div.empty', { style: 'padding-top: 40%' }, '3D model'),
  caption);
  if (seed.full) disposers.push(attachLazyModel(box, app().client.media(seed.full), caption));
  return box;
}

function audioBlock(seed: Seed, disposers: Disposer[]): HTMLElement | null {
  // An exclusive seed's record carries no file to play: its link under the card leads to the page.
  if (seed.exclusive) {
    const thumb = thumbImage(seed);
    return thumb && el('div.media.audio', thumb);
  }
  const audio = el('audio', { controls: true, preload: 'none', src: app().client.media(seed.stream || seed.full) });
  trackPlayback(audio, seed);
  disposers.push(() => releasePlayer(audio));
  return el('div.media.audio', thumbImage(seed), audio);
}

function otherBlock(seed: Seed): HTMLElement {
  if (seed.download) return downloadBlock(seed);
  const thumb = thumbImage(seed);
  return thumb ? el('div.media', thumb) : el('div.media.text-only', `${KIND_LABELS.other} · open the post to download it`);
}

/** The card's media for the seed's kind; what it starts is stopped by the disposers. */
export function mediaBlock(seed: Seed, kind: SeedKind, access: Access, disposers: Disposer[]): HTMLElement | null {
  switch (kind) {
    case 'text':
      return null;
    case 'image': {
      const image = thumbImage(seed, true);
      return image && el('div.media', image);
    }
    case '3d':
      return modelBlock(seed, disposers);
    case 'video':
      return videoBlock(seed, access, disposers);
    case 'audio':
      return audioBlock(seed, disposers);
    case 'other':
      return otherBlock(seed);
  }
}
