// The page's keyboard shortcuts, all in this one map. None of them fires while the user types in a
// field (Ctrl+Enter, which sends what is typed, is the one meant for fields), nor while a sheet is
// open: the sheet has the keyboard then. The mouse's back and forward buttons need nothing here:
// they step through the web view's history, which the navigator follows.
import { el } from '../ui/dom';
import { dialogOpen } from '../ui/sheet-dialog';
import { openSheet } from '../ui/sheet';
import { showToast } from '../ui/toast';
import { stepZoom } from '../ui/zoom';
import { currentRoute, goBack, goForward, navigate } from './navigation';
import { gatePosting } from './posting-gate';

export interface Shortcut {
  /** As shown in the list of shortcuts. */
  keys: string;
  does: string;
  /** Whether the key event is this shortcut's. */
  matches: (event: KeyboardEvent) => boolean;
  run: (event: KeyboardEvent) => void;
  /** Fires in text fields too. */
  inFields?: boolean;
  /** Fires while a sheet is open too. */
  inSheets?: boolean;
}

const plain = (key: string) => (event: KeyboardEvent) =>
  event.key === key && !event.ctrlKey && !event.metaKey && !event.altKey;

const CARDS = '.centre article.card';

/** Moves the focus to the next (step 1) or previous (-1) card, from the one in focus or the first. */
function moveBetweenCards(step: 1 | -1): void {
  const cards = [...document.querySelectorAll<HTMLElement>(CARDS)];
  if (cards.length === 0) return;
  const at = cards.findIndex((card) => card.contains(document.activeElement));
  const next = cards[at < 0 ? 0 : Math.min(cards.length - 1, Math.max(0, at + step))]!;
  next.focus();
  next.scrollIntoView({ block: 'nearest' });
}

function focusSearch(): void {
  const route = currentRoute();
  if (!(route.name === 'feed' && route.src === 'explore')) navigate({ name: 'feed', src: 'explore' });
  document.querySelector<HTMLInputElement>('.centre .searchrow input')?.focus();
}

/** Ctrl+Enter in a field presses the nearest send button around it (Reply, Post). */
function send(event: KeyboardEvent): void {
  for (let box = (event.target as Element).parentElement; box; box = box.parentElement) {
    const button = box.querySelector<HTMLButtonElement>('button[data-send]');
    if (!button) continue;
    event.preventDefault();
    if (!button.disabled) button.click();
    return;
  }
}

const ctrl = (keys: readonly string[]) => (event: KeyboardEvent) =>
  (event.ctrlKey || event.metaKey) && !event.altKey && keys.includes(event.key);

function zoom(step: 1 | -1 | 0): void {
  showToast(`Zoom ${Math.round(stepZoom(step) * 100)}%`);
}

export const SHORTCUTS: readonly Shortcut[] = [
  { keys: 'j / k', does: 'Next / previous post', matches: (e) => plain('j')(e) || plain('k')(e), run: (e) => moveBetweenCards(e.key === 'j' ? 1 : -1) },
  { keys: 'Enter', does: 'Open the post in focus', matches: (e) => plain('Enter')(e) && isFocusedCard(e.target), run: (e) => (e.target as HTMLElement).click() },
  { keys: '/', does: 'Search', matches: plain('/'), run: focusSearch },
  { keys: 'n', does: 'New post', matches: plain('n'), run: () => void gatePosting(() => navigate({ name: 'post' })) },
  { keys: 'Ctrl+Enter', does: 'Send a comment, reply or post', matches: (e) => e.key === 'Enter' && (e.ctrlKey || e.metaKey), run: send, inFields: true, inSheets: true },
  { keys: 'Escape', does: 'Go back', matches: plain('Escape'), run: goBack },
  { keys: 'Alt+←, mouse back', does: 'Go back', matches: (e) => e.altKey && e.key === 'ArrowLeft', run: goBack, inFields: true },
  { keys: 'Ctrl+plus / Ctrl+minus', does: 'Zoom in / out', matches: ctrl(['+', '=', '-', '_']), run: (e) => zoom(e.key === '+' || e.key === '=' ? 1 : -1), inFields: true, inSheets: true },
  { keys: 'Ctrl+0', does: 'Zoom back to 100%', matches: ctrl(['0']), run: () => zoom(0), inFields: true, inSheets: true },
  { keys: 'Alt+→, mouse forward', does: 'Go forward', matches: (e) => e.altKey && e.key === 'ArrowRight', run: goForward, inFields: true },
  { keys: '?', does: 'This list', matches: (e) => e.key === '?' && !e.ctrlKey && !e.metaKey && !e.altKey, run: () => void showShortcuts() },
];

function isFocusedCard(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && target.matches(CARDS);
}

function typing(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  return target instanceof HTMLInputElement && !['button', 'checkbox', 'radio', 'range', 'submit', 'reset', 'file'].includes(target.type);
}

function showShortcuts(): Promise<unknown> {
  return openSheet((close) => [
    el('h3', 'Keyboard shortcuts'),
    el('dl.shortcuts', SHORTCUTS.map((item) => [el('dt', el('kbd', item.keys)), el('dd', item.does)])),
    el('div.btns', el('button.btn.secondary.block', { type: 'button', onclick: () => close() }, 'Close')),
  ]);
}

function onKey(event: KeyboardEvent): void {
  if (event.defaultPrevented || event.isComposing) return;
  const inField = typing(event.target);
  const shortcut = SHORTCUTS.find((item) => (!inField || item.inFields) && item.matches(event));
  if (!shortcut || (dialogOpen() && !shortcut.inSheets)) return;
  if (shortcut.keys !== 'Ctrl+Enter') event.preventDefault();
  shortcut.run(event);
}

/** A control drawn as a link or a button without being one (a name, an avatar) opens on Enter. */
function onEnterOnControl(event: KeyboardEvent): void {
  const target = event.target;
  if (event.key !== 'Enter' || !(target instanceof HTMLElement) || !target.matches('[role="link"], [role="button"]')) return;
  if (target instanceof HTMLButtonElement || target instanceof HTMLAnchorElement) return;
  event.preventDefault();
  target.click();
}

/** Installed once at load; returns what removes the handlers. */
export function installShortcuts(target: Window = window): () => void {
  target.addEventListener('keydown', onEnterOnControl);
  target.addEventListener('keydown', onKey);
  return () => {
    target.removeEventListener('keydown', onEnterOnControl);
    target.removeEventListener('keydown', onKey);
  };
}
