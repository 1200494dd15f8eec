// The media part of a card: a picture, a 3D model that starts its viewer when it comes near the
// screen, a player, a download, or nothing for a text.
import { KIND_LABELS } from '../../node/seed';
import type { Seed, SeedKind } from '../../node/types';
import { app } from '../../state/app';
import { el } from '../../ui/dom';
import type { Disposer } from '../../shell/routes';
import { attachLazyModel } from '../../viewer/loader';

const COARSE_POINTER = typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;

/** The seed's thumbnail (or, with useFull, its full image when it has no thumbnail); null without one. */
export function thumbImage(seed: Seed, useFull = false): HTMLImageElement | null {
  const path = seed.thumb || (useFull ? seed.full : '');
  if (!path) return null;
  const image = el('img', { src: app().client.media(path), alt: seed.title ?? '', loading: 'lazy', decoding: 'async' });
  image.addEventListener('error', () => image.remove(), { once: true });
  return image;
}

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

function otherBlock(seed: Seed): HTMLElement {
  const thumb = thumbImage(seed);
  return thumb ? el('div.media', thumb) : el('div.media.text-only', `${KIND_LABELS.other} · open the post to download it`);
}

/** What kinds of seed a card shows without a player; the others are built by the card's players. */
export function stillBlock(seed: Seed, kind: SeedKind, disposers: Disposer[]): HTMLElement | null {
  switch (kind) {
    case 'text':
      return null;
    case 'image': {
      const image = thumbImage(seed, true);
      return image && el('div.media', image);
    }
    case '3d':
      return modelBlock(seed, disposers);
    default:
      return otherBlock(seed);
  }
}
