// The row of actions under a card: comments, like, views, earnings, bookmark and copy link.
import type { Seed } from '../../node/types';
import { el } from '../../ui/dom';
import { compactCount } from '../../ui/format';
import { navigate } from '../../shell/navigation';
import { copySeedLink } from '../../social/links';
import { toggleBookmark, toggleLike } from '../../social/toggles';
import { numberOr0 } from './texts';


/** " 12" after an icon, nothing for zero. */
function countText(value: unknown): string {
  const n = numberOr0(value);
  return n > 0 ? ` ${compactCount(n)}` : '';
}

export function actionBar(seed: Seed, onComments: () => void = () => navigate({ name: 'seed', id: seed.id, seed })): HTMLDivElement {
  const earned = numberOr0(seed.qav_earned);
  return el('div.actions',
    el('button.iconbtn.comments', { type: 'button', title: 'Comments', 'aria-label': `Comments: ${numberOr0(seed.comments)}`, onclick: onComments }, `💬${countText(seed.comments)}`),
    el(seed.liked ? 'button.iconbtn.like.on' : 'button.iconbtn.like', {
      type: 'button', title: seed.liked ? 'Unlike' : 'Like', 'aria-label': `Like: ${numberOr0(seed.likes)}`,
      'aria-pressed': seed.liked ? 'true' : 'false', onclick: () => void toggleLike(seed),
    }, `${seed.liked ? '♥' : '♡'}${countText(seed.likes)}`),
    el('span.iconbtn.views', { title: 'Views' }, `⊙${countText(seed.views)}`),
    el(earned > 0 ? 'span.iconbtn.earned.gold' : 'span.iconbtn.earned', { title: 'QAV this post has earned its creator' },
      earned > 0 ? `¤ ${earned.toFixed(2)} QAV` : '¤'),
    el(seed.bookmarked ? 'button.iconbtn.mark.on' : 'button.iconbtn.mark', {
      type: 'button', title: seed.bookmarked ? 'Remove bookmark' : 'Bookmark', 'aria-label': 'Bookmark',
      'aria-pressed': seed.bookmarked ? 'true' : 'false', onclick: () => void toggleBookmark(seed),
    }, seed.bookmarked ? '★' : '☆'),
    el('button.iconbtn.copy', { type: 'button', title: 'Copy link', 'aria-label': 'Copy link', onclick: () => void copySeedLink(seed) }, '↗'));
}
