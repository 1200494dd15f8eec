// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { el } from '../../../page/ui/dom';
import { dialogOpen } from '../../../page/ui/sheet-dialog';
import { confirmSheet, openSheet } from '../../../page/ui/sheet';

afterEach(() => {
  document.body.replaceChildren();
});

function press(key: string, shiftKey = false): void {
  document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', { key, shiftKey, bubbles: true }));
}

function opener(): HTMLButtonElement {
  const button = el('button', 'Open');
  document.body.append(button);
  button.focus();
  return button;
}

describe('sheets as modal dialogs', () => {
  it('are labelled by their heading, take the focus, and give it back when they close', async () => {
    const button = opener();
    const sheet = openSheet((close) => [el('h3', 'Report post'), el('input'), el('button', { onclick: () => close() }, 'Done')]);
    const dialog = document.querySelector<HTMLElement>('.sheet')!;
    expect([dialog.getAttribute('role'), dialog.getAttribute('aria-modal')]).toEqual(['dialog', 'true']);
    expect(document.getElementById(dialog.getAttribute('aria-labelledby')!)?.textContent).toBe('Report post');
    expect(document.activeElement?.tagName).toBe('INPUT');
    expect(dialogOpen()).toBe(true);
    press('Escape');
    await sheet;
    expect(document.activeElement).toBe(button);
    expect(dialogOpen()).toBe(false);
  });

  it('keep Tab inside: past the last control to the first, and Shift+Tab back round', () => {
    opener();
    void openSheet(() => [el('button.a', 'A'), el('button.b', { disabled: true }, 'B'), el('button.c', 'C')]);
    const [a, c] = ['.a', '.c'].map((s) => document.querySelector<HTMLElement>(`.sheet ${s}`)!);
    c!.focus();
    press('Tab');
    expect(document.activeElement).toBe(a);
    press('Tab', true);
    expect(document.activeElement).toBe(c);
    // Focus that lands behind the sheet is pulled back into it.
    document.querySelector<HTMLElement>('body > button')!.focus();
    expect(document.querySelector('.sheet')!.contains(document.activeElement)).toBe(true);
  });

  it('hand the focus back to the page once when Escape closes a stack of them', async () => {
    const button = opener();
    const first = openSheet(() => [el('h3', 'Menu'), el('button', 'Block')]);
    const second = confirmSheet('Block ann?', 'They are not told.', 'Block ann', true);
    press('Escape');
    await Promise.all([first, second]);
    expect(document.activeElement).toBe(button);
  });

  it('open a confirmation with the focus on Cancel, so Enter does not commit', async () => {
    opener();
    const answer = confirmSheet('Send QAV?', 'To ann', 'Send');
    expect(document.activeElement?.textContent).toBe('Cancel');
    (document.activeElement as HTMLButtonElement).click();
    expect(await answer).toBe(false);
  });
});
