// Modal sheets over a dimmed backdrop. Sheets may stack; each listens for Escape itself, so Escape
// closes every open sheet.
import { el, type Child } from './dom';
import { holdFocus } from './sheet-dialog';

export interface SheetOptions {
  /** False for a sheet that holds what cannot be shown again: Escape and the backdrop leave it open. */
  dismissible?: boolean;
  /** What assistive technology calls a sheet that has no heading to be named by. */
  label?: string;
}

/** Opens a sheet with what build returns; resolves with the value given to close (undefined when dismissed). */
export function openSheet<T = undefined>(
  build: (close: (value?: T) => void) => Child,
  { dismissible = true, label }: SheetOptions = {},
): Promise<T | undefined> {
  return new Promise((resolve) => {
    const backdrop = el('div.sheet-backdrop');
    let open = true;
    let release = () => {};
    const close = (value?: T) => {
      if (!open) return;
      open = false;
      release();
      backdrop.remove();
      document.removeEventListener('keydown', onKey);
      resolve(value);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || !dismissible) return;
      // The Escape that closes a sheet is not also the page's "go back".
      event.preventDefault();
      close();
    };
    document.addEventListener('keydown', onKey);
    backdrop.addEventListener('mousedown', (event) => {
      if (event.target === backdrop && dismissible) close();
    });
    const sheet = el('div.sheet', { 'aria-label': label }, build(close));
    backdrop.appendChild(sheet);
    document.body.appendChild(backdrop);
    if (open) release = holdFocus(sheet);
  });
}

/** Asks the user to confirm; true only for the OK button, and Cancel has the focus (Enter does not commit). */
export async function confirmSheet(title: string, message: string | Node, okLabel = 'OK', danger = false): Promise<boolean> {
  const answer = await openSheet<boolean>((close) => [
    el('h3', title),
    el('div.muted', message),
    el('div.btns',
      el(danger ? 'button.btn.block.danger' : 'button.btn.block', { onclick: () => close(true) }, okLabel),
      el('button.btn.secondary.block', { autofocus: true, onclick: () => close(false) }, 'Cancel')),
  ]);
  return answer === true;
}
