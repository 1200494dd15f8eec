// A sponsored card reports one view to the node once it was at least 60% visible for one
// uninterrupted second while the window was shown.
import { app } from '../../state/app';

export const AD_VIEW_MS = 1000;
const VISIBLE = 0.6;

/** Starts watching the card for its ad; returns what stops watching. */
export function watchAdView(card: Element, token: string): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const observer = new IntersectionObserver((entries) => {
    clearTimeout(timer);
    timer = undefined;
    const entry = entries[entries.length - 1];
    if (!entry?.isIntersecting || entry.intersectionRatio < VISIBLE || document.hidden) return;
    timer = setTimeout(() => {
      observer.disconnect();
      const { client, state } = app();
      if (state.loggedIn) client.adView(token).catch(() => {});
    }, AD_VIEW_MS);
  }, { threshold: [0, VISIBLE] });
  observer.observe(card);
  return () => {
    clearTimeout(timer);
    observer.disconnect();
  };
}
