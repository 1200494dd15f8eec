// Who may see an exclusive seed, and its play links: the node hands out time-limited addresses of
// an exclusive seed's file and text only to accounts allowed to see them.
import { NodeError } from '../../node/errors';
import type { PlayLinks, Seed } from '../../node/types';
import { app } from '../../state/app';
import { el } from '../../ui/dom';
import { navigate } from '../../shell/navigation';
import { promptPhoneVerification } from '../../shell/posting-gate';
import type { Route } from '../../shell/routes';
import { perLogin } from '../../social/per-login';

export type Access = 'full' | 'login' | 'verify' | 'unknown';

export const EXCLUSIVE_BADGE = '★ Exclusive to the QAV Network';
export const VERIFY_TO_SEE =
  'Verify your phone number to see QAV Exclusives. It takes a minute, and it keeps bots and spam out.';

/** Play links are used until a minute before the node lets them expire. */
const EXPIRY_MARGIN_S = 60;
const DEFAULT_VALIDITY_MS = 300_000;

export function cachedPlayLinks(id: string, now = Date.now()): PlayLinks | null {
  const cached = app().state.playCache.get(id);
  return cached && cached.until > now ? cached.links : null;
}

export function accessFor(seed: Seed): Access {
  if (!seed.exclusive) return 'full';
  const state = app().state;
  if (!state.loggedIn) return 'login';
  if (state.isMine(seed) || cachedPlayLinks(seed.id)) return 'full';
  if (state.locked.has(seed.id)) return 'verify';
  if (state.verified === true || state.phoneRequired === false) return 'full';
  if (state.verified === false && state.phoneRequired === true) return 'verify';
  return 'unknown';
}

function validUntil(links: PlayLinks, now: number): number {
  const seconds = typeof links.expires_in === 'number' && Number.isFinite(links.expires_in) ? links.expires_in : 0;
  return now + (seconds > 0 ? (seconds - EXPIRY_MARGIN_S) * 1000 : DEFAULT_VALIDITY_MS);
}

/** This login's play-link requests under way, by seed id: a second caller waits for the first. */
const asking = perLogin(() => new Map<string, Promise<PlayLinks | null>>());

/**
 * The seed's play links, from the cache while valid. Null when the node refuses them (401, 403: a
 * 403 locks the seed until the phone is verified) or when the user changed while they were asked.
 */
export function playLinks(seed: Seed): Promise<PlayLinks | null> {
  const cached = cachedPlayLinks(seed.id);
  if (cached) return Promise.resolve(cached);
  const pending = asking();
  let request = pending.get(seed.id);
  if (!request) {
    request = askPlayLinks(seed).finally(() => pending.delete(seed.id));
    pending.set(seed.id, request);
  }
  return request;
}

async function askPlayLinks(seed: Seed): Promise<PlayLinks | null> {
  const { client, state } = app();
  const user = state.user;
  const login = state.loginSignal;
  try {
    const links = (await client.play(seed.id, login)) ?? {};
    if (login.aborted || state.user !== user) return null;
    state.playCache.set(seed.id, { links, until: validUntil(links, Date.now()) });
    return links;
  } catch (error) {
    if (login.aborted || state.user !== user) return null;
    if (error instanceof NodeError && error.status === 403) state.locked.add(seed.id);
    if (error instanceof NodeError && (error.status === 401 || error.status === 403)) return null;
    throw error;
  }
}

/**
 * Whether the viewer may open the seed: a public one at once, a locked one never, any other once
 * its play links came. Only an opened seed counts as seen; a teaser or a locked page does not.
 */
export async function openToViewer(seed: Seed, access: Access): Promise<boolean> {
  if (!seed.exclusive) return true;
  if (access === 'login' || access === 'verify') return false;
  try {
    return (await playLinks(seed)) !== null;
  } catch {
    return false;
  }
}

/** "Log in to …" or "Verify your phone to …" for a locked seed; empty when nothing is locked. */
export function lockedPrompt(kind: 'video' | 'text', access: Access): string {
  const action = kind === 'text' ? 'read the full post' : 'watch the full clip';
  if (access === 'login') return `Log in to ${action}`;
  if (access === 'verify') return `Verify your phone to ${action}`;
  return '';
}

/** A gold link that logs in (coming back to the seed) or starts the phone verification. */
export function goldLink(text: string, access: Access, back: Route, verifyMessage: string): HTMLAnchorElement {
  return el('a.gold', {
    href: '#',
    onclick: (event: Event) => {
      event.preventDefault();
      event.stopPropagation();
      if (access === 'login') navigate({ name: 'login', back });
      else void promptPhoneVerification(verifyMessage);
    },
  }, text);
}

/** What a card shows under an exclusive seed: the way in, or the way to read all of it. */
export function lockedLink(seed: Seed, kind: string, access: Access): HTMLAnchorElement | null {
  if (!seed.exclusive || seed.download) return null;
  const prompt = lockedPrompt(kind === 'video' ? 'video' : 'text', access);
  if (prompt) return goldLink(prompt, access, { name: 'seed', id: seed.id, seed }, VERIFY_TO_SEE);
  if (kind === 'video') return null;
  return el('a.gold', {
    href: '#',
    onclick: (event: Event) => {
      event.preventDefault();
      event.stopPropagation();
      navigate({ name: 'seed', id: seed.id, seed });
    },
  }, 'Read the full post →');
}
