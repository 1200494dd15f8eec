// Every audio and video element on the page registers here so that only one plays at a time, and
// players of screens that were left give up their streams.

const players = new Set<HTMLMediaElement>();
let offscreenObserver: IntersectionObserver | null = null;

function unload(player: HTMLMediaElement): void {
  player.pause();
  player.removeAttribute('src');
  player.load();
}

/** Pauses every registered player but the spared one; players no longer shown are unloaded and dropped. */
export function pauseOthers(spare?: HTMLMediaElement | null): void {
  for (const player of [...players]) {
    if (player === spare) continue;
    if (player.isConnected) {
      player.pause();
    } else {
      unload(player);
      players.delete(player);
    }
  }
}

export function registerPlayer(player: HTMLMediaElement): void {
  if (players.has(player)) return;
  players.add(player);
  player.addEventListener('play', () => pauseOthers(player));
}

/** Pauses the video whenever it scrolls well out of view. */
export function pauseWhenOffscreen(video: HTMLVideoElement): void {
  offscreenObserver ??= new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        const media = entry.target as HTMLMediaElement;
        if (!entry.isIntersecting && !media.paused) media.pause();
      }
    },
    { rootMargin: '25% 0px 25% 0px' },
  );
  offscreenObserver.observe(video);
}

// A hidden window (minimised or covered) plays nothing.
if (typeof document !== 'undefined') {
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) pauseOthers();
  });
}
