// Every audio and video element on the page registers here so that only one plays at a time, and
// players of screens that were left give up their streams.

const players = new Set<HTMLMediaElement>();
let offscreenObserver: IntersectionObserver | null = null;

function unload(player: HTMLMediaElement): void {
  player.pause();
  player.removeAttribute('src');
  player.load();
}

/** Stops the player, gives up its stream and forgets it: for a player whose view goes away. */
export function releasePlayer(player: HTMLMediaElement): void {
  unload(player);
  players.delete(player);
  offscreenObserver?.unobserve(player);
}

/** Pauses every registered player but the spared one; players no longer shown are unloaded and dropped. */
export function pauseOthers(spare?: HTMLMediaElement | null): void {
  for (const player of [...players]) {
    if (player === spare) continue;
    if (player.isConnected) {
      player.pause();
    } else {
      releasePlayer(player);
    }
  }
}

export function registerPlayer(player: HTMLMediaElement): void {
  if (players.has(player)) return;
  players.add(player);
  player.addEventListener('play', () => pauseOthers(player));
}

/** Pauses the video whenever it scrolls well out of view; returns what stops watching it. */
export function pauseWhenOffscreen(video: HTMLVideoElement): () => void {
  offscreenObserver ??= new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        const media = entry.target as HTMLMediaElement;
        if (!entry.isIntersecting && !media.paused) media.pause();
      }
    },
    { rootMargin: '25% 0px 25% 0px' },
  );
  const observer = offscreenObserver;
  observer.observe(video);
  return () => observer.unobserve(video);
}

/** How many players are registered: what views forgot to release shows here. */
export function playerCount(): number {
  return players.size;
}

// A hidden window (minimised or covered) plays nothing.
if (typeof document !== 'undefined') {
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) pauseOthers();
  });
}
