import type { Seed } from '../../node/types';
import { app } from '../../state/app';
import { el } from '../../ui/dom';

/** The seed's thumbnail (or, with useFull, its full image when it has no thumbnail); null without one. */
export function thumbImage(seed: Seed, useFull = false): HTMLImageElement | null {
  const path = seed.thumb || (useFull ? seed.full : '');
  if (!path) return null;
  const image = el('img', { src: app().client.media(path), alt: seed.title ?? '', loading: 'lazy', decoding: 'async' });
  // A picture that cannot be loaded leaves the box's dark background rather than a broken image.
  image.addEventListener('error', () => image.remove(), { once: true });
  return image;
}
