// A video in a card: a thumbnail with a play button until the user asks for it, then a player
// that belongs to the card and is released with it.
import type { Seed } from '../../node/types';
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { pauseWhenOffscreen, registerPlayer, releasePlayer } from '../../ui/players';
import type { Disposer } from '../../shell/routes';
import { playLinks, trackPlayback, type Access } from '../seed/shared';
import { thumbImage } from './thumb';

/** What a card plays; only the seed's own clip is a view of it, its teaser is a preview. */
interface Source {
  url: string;
  teaser: boolean;
}

// An exclusive seed's full clip when the node hands it out, else its teaser.
async function sourceOf(seed: Seed, teaserOnly: boolean): Promise<Source> {
  const { client } = app();
  if (!seed.exclusive) return { url: client.media(seed.stream || seed.full), teaser: false };
  if (!teaserOnly) {
    try {
      const links = await playLinks(seed);
      const url = client.media(links?.stream || links?.full);
      if (url) return { url, teaser: false };
    } catch {
      // The teaser stands in.
    }
  }
  return { url: client.media(seed.teaser), teaser: true };
}

const posterOf = (seed: Seed) => (seed.thumb ? app().client.media(seed.thumb) : undefined);

export function videoBlock(seed: Seed, access: Access, disposers: Disposer[]): HTMLElement {
  const teaserOnly = seed.exclusive === true && (access === 'login' || access === 'verify');
  const seconds = seed.teaser_seconds || 5;
  const box = el('div.media.fixed');
  // Cleared when the card is drawn again or goes away: a player is then built for nobody.
  let shown = true;
  disposers.push(() => {
    shown = false;
  });
  const still = (button: HTMLButtonElement, ...rest: Array<Node | null>) => {
    box.classList.add('fixed');
    fill(box, thumbImage(seed) ?? el('div', { style: 'position: absolute; inset: 0; background: #0b0c0e' }), ...rest, button);
  };

  const play = (video: HTMLVideoElement, teaser: boolean) => {
    box.classList.remove('fixed');
    fill(box, video);
    if (teaser) registerPlayer(video);
    else trackPlayback(video, seed);
    const stopWatching = pauseWhenOffscreen(video);
    const release = () => {
      stopWatching();
      releasePlayer(video);
    };
    disposers.push(release);
    video.addEventListener('error', () => {
      release();
      if (shown) offerRetry();
    }, { once: true });
  };

  const offerRetry = () =>
    still(el('button.overlay.retry', { type: 'button', title: 'Retry', onclick: () => void start() }, '↻'), el('div.note', "Couldn't load. Tap to retry."));

  // A second click while the address is asked for would build a second player.
  let starting = false;
  async function start(): Promise<void> {
    if (starting) return;
    starting = true;
    const source = await sourceOf(seed, teaserOnly).finally(() => {
      starting = false;
    });
    if (!shown || !box.isConnected) return;
    if (!source.url && !seed.exclusive) offerRetry();
    else if (!source.url) fill(box, thumbImage(seed), el('div.note', "The teaser isn't ready yet."));
    else play(el('video', { controls: true, muted: true, playsInline: true, autoplay: true, poster: posterOf(seed), src: source.url }), source.teaser);
  }

  still(
    el('button.overlay', { type: 'button', title: teaserOnly ? `▶ Play ${seconds}-second teaser` : '▶ Play video', onclick: () => void start() }, '▶'),
    el('span.tag', teaserOnly ? `${seconds}s preview` : 'Video'),
  );
  return box;
}
