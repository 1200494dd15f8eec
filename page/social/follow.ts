// Whom the logged-in user follows, learnt from the node's seeds and profiles and from the user's
// own clicks, and the follow buttons that show it. Every button of a name changes at once.
import { errorText } from '../node/errors';
import { app } from '../state/app';
import { el } from '../ui/dom';
import { showToast } from '../ui/toast';
import { currentRoute, navigate } from '../shell/navigation';
import type { Disposer } from '../shell/routes';
import { perLogin } from './per-login';

/** Lower-cased user name to "the logged-in user follows them"; emptied when the login changes. */
const followState = perLogin(() => new Map<string, boolean>());
/**
 * Names this login followed or unfollowed here. What the user did wins over any record: a seed
 * fetched before the click still says the old thing and must not turn the buttons back.
 */
const setByUser = perLogin(() => new Set<string>());
const followListeners = new Set<() => void>();

function notifyFollowers(): void {
  for (const listener of [...followListeners]) listener();
}

/**
 * Records what the node said about following the user; an answer without the flag, or about a
 * name the user followed or unfollowed in this login, changes nothing.
 */
export function noteFollowing(name: string, flag: boolean | undefined): void {
  const key = name.toLowerCase();
  if (typeof flag !== 'boolean' || setByUser().has(key)) return;
  const follows = followState();
  if (follows.get(key) === flag) return;
  follows.set(key, flag);
  notifyFollowers();
}

export function isFollowing(name: string): boolean {
  return followState().get(name.toLowerCase()) ?? false;
}

export function onFollowChange(listener: () => void): () => void {
  followListeners.add(listener);
  return () => followListeners.delete(listener);
}

/** Follows or unfollows at once and tells the node; null when the node refused (then it is undone). */
export async function setFollowing(name: string, wanted: boolean): Promise<{ followers?: number } | null> {
  const { client, state } = app();
  const login = state.loginSignal;
  const follows = followState();
  const mine = setByUser();
  const key = name.toLowerCase();
  const old = follows.get(key);
  const oldMine = mine.has(key);
  follows.set(key, wanted);
  mine.add(key);
  notifyFollowers();
  try {
    const answer = wanted ? await client.follow(name) : await client.unfollow(name);
    return login.aborted ? null : { followers: answer?.followers };
  } catch (error) {
    // A later login has its own follow state, which this answer must not touch.
    if (login.aborted) return null;
    if (old === undefined) follows.delete(key);
    else follows.set(key, old);
    if (!oldMine) mine.delete(key);
    notifyFollowers();
    showToast(errorText(error));
    return null;
  }
}

export interface FollowButtonOptions {
  small?: boolean;
  /** Hears the user's new follower count after a follow or unfollow went through. */
  onCount?: (followers: number) => void;
}

/** The follow button for a user; null for the user's own name. Its listener goes to disposers. */
export function followButton(name: string, disposers: Disposer[], options: FollowButtonOptions = {}): HTMLButtonElement | null {
  const state = app().state;
  if (state.isMine({ owner: name })) return null;
  const button = el(options.small ? 'button.follow.small' : 'button.follow', { type: 'button' });
  let pointerOver = false;
  const refresh = () => {
    const on = state.loggedIn && isFollowing(name);
    button.classList.toggle('on', on);
    button.setAttribute('aria-pressed', String(on));
    button.textContent = on ? (pointerOver ? 'Unfollow' : 'Following') : 'Follow';
    button.title = on ? `Stop following @${name}` : `Follow @${name}: their posts show in your Following tab`;
  };
  button.addEventListener('mouseenter', () => {
    pointerOver = true;
    refresh();
  });
  button.addEventListener('mouseleave', () => {
    pointerOver = false;
    refresh();
  });
  button.addEventListener('click', async (event) => {
    // The card around the button would open the seed.
    event.stopPropagation();
    if (!state.loggedIn) {
      navigate({ name: 'login', back: currentRoute() });
      return;
    }
    button.disabled = true;
    const answer = await setFollowing(name, !isFollowing(name));
    button.disabled = false;
    if (typeof answer?.followers === 'number') options.onCount?.(answer.followers);
  });
  refresh();
  disposers.push(onFollowChange(refresh));
  return button;
}
