// The head of a profile feed: the user at once, then their profile from the node with the counts
// and the follow button (or "Edit profile" on one's own).
import type { Profile } from '../../node/types';
import { app } from '../../state/app';
import { avatarBadge } from '../../ui/avatar';
import { el, fill } from '../../ui/dom';
import { textWithLinks } from '../../shell/linked-text';
import { navigate } from '../../shell/navigation';
import type { Disposer } from '../../shell/routes';
import { followButton, noteFollowing } from '../../social/follow';
import { numberOr0 } from './texts';


function countsLine(followers: number, following: number): HTMLElement {
  return el('div.counts',
    el('span', el('b', String(followers)), followers === 1 ? ' follower' : ' followers'),
    el('span', ' · '),
    el('span', el('b', String(following)), ' following'));
}

function fullName(profile: Profile, name: string): string {
  return [profile.first_name, profile.last_name].filter((part) => part).join(' ') || name;
}

// The profile as the node gave it; for one's own, the private fields of "me" over it.
async function loadProfile(name: string, mine: boolean, signal: AbortSignal): Promise<Profile> {
  const { client } = app();
  const profile = await client.user(name, signal);
  if (!mine) return profile;
  try {
    return { ...profile, ...(await client.me(signal)) };
  } catch (error) {
    if (signal.aborted) throw error;
    return profile;
  }
}

function filledHead(head: HTMLElement, name: string, profile: Profile, mine: boolean, disposers: Disposer[]): void {
  let counts = countsLine(numberOr0(profile.followers), numberOr0(profile.following));
  const onCount = (followers: number) => {
    const next = countsLine(followers, numberOr0(profile.following));
    counts.replaceWith(next);
    counts = next;
  };
  const action = mine
    ? el('button.btn.secondary.small', { type: 'button', onclick: () => navigate({ name: 'editprofile' }) }, 'Edit profile')
    : followButton(name, disposers, { onCount });
  fill(head, el('div.row',
    avatarBadge(name, profile.avatar, true),
    el('div.grow',
      el('h2', fullName(profile, name)),
      el('div.muted', `@${name}`),
      profile.bio && el('div.text', textWithLinks(profile.bio)),
      counts),
    action));
}

/** The head for user name; the node's profile fills it in while the route is shown. */
export function profileHead(name: string, mine: boolean, signal: AbortSignal, disposers: Disposer[]): HTMLElement {
  const head = el('div.profile-head', el('div.row', avatarBadge(name, null, true), el('div', el('h2', name), el('div.muted', `@${name}`))));
  loadProfile(name, mine, signal).then(
    (profile) => {
      if (signal.aborted) return;
      noteFollowing(name, profile.followed_by_me);
      filledHead(head, name, profile, mine, disposers);
    },
    () => {
      // The first head stays.
    },
  );
  return head;
}
