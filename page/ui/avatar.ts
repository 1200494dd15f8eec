import { app } from '../state/app';
import { el } from './dom';

function initial(username: string): string {
  const first = Array.from(username)[0];
  return first ? first.toUpperCase() : '?';
}

/** A round avatar: the user's image from the node, or the first letter of the name. */
export function avatarBadge(username: string, avatarPath?: string | null, big = false): HTMLSpanElement {
  const badge = el(big ? 'span.avatar.big' : 'span.avatar', { title: `@${username}` });
  if (!avatarPath) {
    badge.textContent = initial(username);
    return badge;
  }
  const image = el('img', { src: app().client.media(avatarPath), alt: '', loading: 'lazy' });
  image.addEventListener('error', () => {
    badge.textContent = initial(username);
  }, { once: true });
  badge.appendChild(image);
  return badge;
}
