// What users wrote, with its addresses and #tags as links: a tag searches for posts with it.
import { linkedText } from '../ui/linkify';
import { navigate } from './navigation';

export function textWithLinks(text: string): Node[] {
  return linkedText(text, (tag) => navigate({ name: 'feed', src: 'explore', q: tag }));
}
