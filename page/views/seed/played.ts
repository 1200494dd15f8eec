// Telling the node that a seed was watched, listened to or read, which pays its creator. Each seed
// is reported at most once per login while the page lives, even when the report fails.
import type { Seed } from '../../node/types';
import { app } from '../../state/app';
import { registerPlayer } from '../../ui/players';
import { showToast } from '../../ui/toast';
import { perLogin } from '../../social/per-login';
import { seedChanged } from '../../social/seed-events';

/** The seeds this login reported: the next user's view of them is theirs to report. */
const played = perLogin(() => new Set<string>());

/** How far a clip plays before it counts: 5 s, or half of a clip shorter than 10 s. */
export function playedMark(duration: number): number {
  return Number.isFinite(duration) && duration > 0 && duration < 10 ? duration / 2 : 5;
}

export async function reportPlayed(seed: Seed, announce = false): Promise<void> {
  const { client, state } = app();
  if (!state.loggedIn || state.isMine(seed) || played().has(seed.id)) return;
  played().add(seed.id);
  const login = state.loginSignal;
  let answer: { credited?: boolean; amount?: number };
  try {
    answer = await client.played(seed.id);
  } catch {
    // A view that could not be counted costs the user nothing; it is not asked again.
    return;
  }
  if (answer?.credited === true && announce) {
    const amount = typeof answer.amount === 'number' && Number.isFinite(answer.amount) ? answer.amount : 0;
    showToast(`Your view of ${seed.title || 'this post'} earned its creator ${amount.toFixed(2)} QAV.`);
  }
  await takeCounts(seed, login);
}

/** Reads the seed's view count and earnings again after a view, and redraws every view of it. */
async function takeCounts(seed: Seed, login: AbortSignal): Promise<void> {
  try {
    const fresh = await app().client.seed(seed.id, login);
    if (login.aborted) return;
    if (typeof fresh?.views === 'number') seed.views = fresh.views;
    if (typeof fresh?.qav_earned === 'number') seed.qav_earned = fresh.qav_earned;
    seedChanged(seed);
  } catch {
    // The counts shown stay as they were until the seed is next loaded.
  }
}

/** Registers a player and reports the seed once it played far enough. */
export function trackPlayback(media: HTMLMediaElement, seed: Seed, announce = false): void {
  registerPlayer(media);
  const onTime = () => {
    if (media.currentTime < playedMark(media.duration)) return;
    media.removeEventListener('timeupdate', onTime);
    void reportPlayed(seed, announce);
  };
  media.addEventListener('timeupdate', onTime);
}

/**
 * Reports the seed once the element was at least 60% visible for ms in a shown window; returns
 * the disposer.
 */
export function watchDwell(element: Element, seed: Seed, ms: number, announce = false): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const observer = new IntersectionObserver(
    (entries) => {
      clearTimeout(timer);
      timer = undefined;
      const entry = entries[entries.length - 1];
      if (!entry?.isIntersecting || entry.intersectionRatio < 0.6 || document.hidden) return;
      timer = setTimeout(() => {
        observer.disconnect();
        void reportPlayed(seed, announce);
      }, ms);
    },
    { threshold: [0, 0.6] },
  );
  observer.observe(element);
  return () => {
    clearTimeout(timer);
    observer.disconnect();
  };
}
