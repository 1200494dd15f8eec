// @vitest-environment happy-dom
import { afterEach, describe, expect, expectTypeOf, it, vi } from 'vitest';
import { app } from '../../../page/state/app';
import { coinBurst } from '../../../page/ui/burst';
import { copyText } from '../../../page/ui/clipboard';
import { appendChildren, el, fill } from '../../../page/ui/dom';
import { avatarBadge } from '../../../page/ui/avatar';
import { pauseOthers, registerPlayer } from '../../../page/ui/players';
import { openSheet } from '../../../page/ui/sheet';

afterEach(() => {
  document.body.replaceChildren();
  vi.useRealTimers();
});

describe('el', () => {
  it('is typed by its tag and reads classes and id from its selector', () => {
    const button = el('button.btn.secondary.block', 'Save');
    expectTypeOf(button).toEqualTypeOf<HTMLButtonElement>();
    expectTypeOf(el('div#toast')).toEqualTypeOf<HTMLDivElement>();
    expectTypeOf(el('input.x#y', { type: 'text' })).toEqualTypeOf<HTMLInputElement>();
    expect([button.tagName, button.className, button.textContent]).toEqual(['BUTTON', 'btn secondary block', 'Save']);
    const toast = el('div#toast.error');
    expect([toast.id, toast.className]).toEqual(['toast', 'error']);
  });

  it('applies attributes, properties, data and listeners by their kind', () => {
    const click = vi.fn();
    const input = el('input.field', {
      class: 'wide', style: 'color: red', dataset: { seed: 's1' }, onclick: click, checked: true, disabled: false,
      value: 5, maxlength: 40, placeholder: 'Amount', required: true, title: null, hidden: undefined,
    });
    input.click();
    expect(input.className).toBe('field wide');
    expect(input.getAttribute('style')).toContain('red');
    expect(input.dataset.seed).toBe('s1');
    expect(click).toHaveBeenCalledTimes(1);
    expect([input.checked, input.disabled, input.value]).toEqual([true, false, '5']);
    expect([input.getAttribute('maxlength'), input.getAttribute('placeholder'), input.hasAttribute('required')]).toEqual(['40', 'Amount', true]);
    expect(input.hasAttribute('title') || input.hasAttribute('hidden')).toBe(false);
  });

  it('takes a second argument that is not a record as the first child, and skips empty ones', () => {
    const nested = el('p', ['a', ['b', 0]], el('b', 'c'), null, false, undefined, 7);
    expect(nested.textContent).toBe('ab0c7');
    expect(el('p', 0, 'x').textContent).toBe('x');
    expect(el('p', '', 'x').textContent).toBe('x');
    expect(el('p', null, 'x').textContent).toBe('x');
    expect(el('p', el('i', 'first'), 'then').innerHTML).toBe('<i>first</i>then');
    expect(el('p', '<b>not markup</b>').innerHTML).toBe('&lt;b&gt;not markup&lt;/b&gt;');
  });

  it('fill replaces every child; appendChildren appends', () => {
    const box = el('div', 'old', el('span'));
    fill(box, 'new', [el('i')]);
    expect(box.innerHTML).toBe('new<i></i>');
    appendChildren(box, [1, [2]]);
    expect(box.textContent).toBe('new12');
  });

  it('fill leaves the field being typed in focused, with its caret, when it is drawn again', () => {
    const field = el('input', { value: 'passphrase' });
    const form = el('div.box', field);
    const other = el('textarea');
    const page = el('div', form, other);
    document.body.append(page);
    field.focus();
    field.setSelectionRange(4, 6);
    fill(page, el('p', 'redrawn'), form, other);
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([4, 6]);
    // A field the redraw leaves out is not brought back.
    other.focus();
    fill(page, field);
    expect(document.activeElement).not.toBe(other);
  });
});

function press(key: string) {
  document.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
}

describe('sheets', () => {
  it('resolve with the value given to close, focus the first control, and Escape closes every open sheet', async () => {
    const first = openSheet<string>((close) => [el('p', 'one'), el('button', { onclick: () => close('picked') }, 'Pick')]);
    const second = openSheet(() => el('input'));
    expect(document.activeElement?.tagName).toBe('INPUT');
    expect(document.querySelectorAll('.sheet-backdrop > .sheet[role="dialog"]')).toHaveLength(2);
    press('Enter');
    expect(document.querySelectorAll('.sheet')).toHaveLength(2);
    press('Escape');
    expect(await first).toBeUndefined();
    expect(await second).toBeUndefined();
    expect(document.querySelector('.sheet-backdrop')).toBeNull();

    const third = openSheet<string>((close) => el('button', { onclick: () => close('picked') }, 'Pick'));
    document.querySelector<HTMLButtonElement>('.sheet button')!.click();
    expect(await third).toBe('picked');
  });

  it('close on a press on the backdrop, not inside the sheet', async () => {
    const sheet = openSheet(() => el('p', 'text'));
    document.querySelector('.sheet p')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(document.querySelector('.sheet')).not.toBeNull();
    document.querySelector('.sheet-backdrop')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(await sheet).toBeUndefined();
  });
});

describe('avatars, bursts and the clipboard', () => {
  it('avatarBadge shows the image from the node, or the initial, or "?"', () => {
    app().client.baseUrl = 'http://127.0.0.1:8100';
    const withImage = avatarBadge('ann', '/media/a.jpg', true);
    const img = withImage.querySelector('img')!;
    expect([withImage.className, withImage.title, img.getAttribute('src'), img.getAttribute('loading')])
      .toEqual(['avatar big', '@ann', 'http://127.0.0.1:8100/media/a.jpg', 'lazy']);
    img.dispatchEvent(new Event('error'));
    expect(withImage.textContent).toBe('A');
    expect(avatarBadge('').textContent).toBe('?');
    expect(avatarBadge('émile').textContent).toBe('É');
  });

  it('coinBurst shows the amount, the caption and 22 coins, then removes itself', () => {
    vi.useFakeTimers();
    coinBurst(2.5, 'You earned QAV while you were away!');
    const burst = document.querySelector('.burst')!;
    expect(burst.querySelector('.amount')?.textContent).toMatch(/^\+2[.,]5 QAV/);
    expect(burst.querySelector('.amount small')?.textContent).toBe('You earned QAV while you were away!');
    const coins = [...burst.querySelectorAll<HTMLElement>('.coin')];
    expect(coins).toHaveLength(22);
    expect(coins[0]?.getAttribute('style')).toMatch(/left: [\d.]+%; --dx: -?[\d.e-]+vw; animation-delay: [\d.e-]+s/);
    vi.advanceTimersByTime(3200);
    expect(document.querySelector('.burst')).toBeNull();
  });

  it('copyText falls back to the copy command when the clipboard refuses', async () => {
    vi.spyOn(navigator.clipboard, 'writeText').mockRejectedValueOnce(new Error('denied'));
    const exec = vi.fn(() => true);
    Object.defineProperty(document, 'execCommand', { value: exec, configurable: true });
    expect(await copyText('code')).toBe(true);
    expect(exec).toHaveBeenCalledWith('copy');
    expect(document.querySelector('textarea')).toBeNull();
  });
});

describe('players', () => {
  it('lets one registered player play and unloads players that left the page', () => {
    const [a, b, gone] = [el('video'), el('audio'), el('video', { src: 'http://127.0.0.1:8100/v.mp4' })];
    document.body.append(a, b);
    const pauses = [a, b, gone].map((player) => vi.spyOn(player, 'pause').mockImplementation(() => {}));
    const load = vi.spyOn(gone, 'load').mockImplementation(() => {});
    [a, b, gone].forEach(registerPlayer);
    a.dispatchEvent(new Event('play'));
    expect(pauses.map((p) => p.mock.calls.length)).toEqual([0, 1, 1]);
    expect([gone.hasAttribute('src'), load.mock.calls.length]).toEqual([false, 1]);
    pauseOthers();
    expect(pauses.map((p) => p.mock.calls.length)).toEqual([1, 2, 1]);
  });
});
