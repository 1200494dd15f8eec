// The head of a page: a back button and the title, with room for the page's own controls.
import { el, type Child } from '../ui/dom';
import { goBack } from './navigation';

export function pageHead(title: string, ...extra: Child[]): HTMLElement {
  return el('div.pagehead',
    el('div.title.row',
      el('button.iconbtn', { type: 'button', title: 'Back', style: 'font-size: 20px', onclick: goBack }, '←'),
      el('h1.grow', title),
      extra));
}
