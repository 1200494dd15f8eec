// @vitest-environment happy-dom
// The account boxes: what the security answer reads as, which e-mail links are opened, and the
// new recovery code's password errors.
import { describe, expect, it, vi } from 'vitest';
import { app } from '../../../../page/state/app';
import { CODE_AFTER_LOGOUT, accountRecoveryBox, recoveryCodeBox } from '../../../../page/views/profile/account-boxes';
import { buttonNamed, flush, shownWithNode } from '../../shown-with-node';

const node = shownWithNode();

function box(answer: Parameters<typeof node.answer>[0]) {
  node.answer(answer);
  const rerender = vi.fn();
  const { box: element, refresh } = accountRecoveryBox(rerender);
  refresh();
  document.body.appendChild(element);
  return { element, rerender, refresh };
}

describe('account recovery box', () => {
  it('reads the security answer, or says the node has none', async () => {
    const { element } = box(() => ({ recovery_code: true, email_verified: true, email: 'ann@example.com', phone_verified: false }));
    await flush();
    expect([...element.querySelectorAll('.security-status div')].map((d) => d.textContent))
      .toEqual(['Recovery code: made', 'Email: ann@example.com', 'Phone: not verified']);
    const missing = box(() => ({ status: 404, body: {} }));
    await flush();
    expect(missing.element.querySelector('.security-status')?.textContent).toBe("This node doesn't offer account recovery yet.");
  });

  it('shows the latest security answer when an earlier one comes last', async () => {
    const slow = node.later<object>();
    let asked = 0;
    const { element, refresh } = box(() => (++asked === 1 ? slow.promise : { recovery_code: true }));
    refresh();
    await flush();
    slow.settle({ recovery_code: false });
    await flush();
    expect(element.querySelector('.security-status div')?.textContent).toBe('Recovery code: made');
  });

  it.each([
    ['https://mail.example/verify?t=1', 'https://mail.example/verify?t=1'],
    ['http://127.0.0.1:8100/verify/email?t=1', 'http://127.0.0.1:8100/verify/email?t=1'],
    ['http://mail.example/verify', null],
    ['javascript:alert(1)', null],
  ])('the e-mail link %s opens %s', async (link, opened) => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    const { element } = box(({ key }) => (key === 'POST /email/link' ? { url: link } : {}));
    buttonNamed(element, 'Verify an email').click();
    await flush();
    if (opened === null) {
      expect(open).not.toHaveBeenCalled();
      expect(node.toast()).toBe('The node sent an unexpected verification link.');
    } else {
      expect(open).toHaveBeenCalledWith(opened, '_blank', 'noopener');
      expect(node.toast()).toBe('Verify your email in the browser, then come back to QAV.');
    }
  });

  it.each([
    ['', "Enter your account password to make a new recovery code.", 0],
    ['wrong', "That password isn't right.", 1],
  ])('a new recovery code with password %j says %s', async (password, message, asked) => {
    const { element } = box(({ key }) =>
      key === 'POST /account/recovery-code' ? { status: 401, body: { detail: 'Invalid credentials' } } : {});
    element.querySelector<HTMLInputElement>('input[type=password]')!.value = password;
    buttonNamed(element, 'Make a new recovery code').click();
    await flush();
    expect(node.toast()).toBe(message);
    expect(node.sent.filter((r) => r.key === 'POST /account/recovery-code')).toHaveLength(asked);
    expect(app().state.loggedIn).toBe(true);
  });
});

describe('an answer that comes after the login changed', () => {
  it.each([
    ['Make a new recovery code', 'POST /account/recovery-code', { recovery_code: 'ANN-SECRET' }, CODE_AFTER_LOGOUT],
    ['Verify an email', 'POST /email/link', { url: 'https://mail.example/verify' }, ''],
  ])('%s: shows, opens and keeps nothing for the next user', async (name, key, reply, toast) => {
    const state = app().state;
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    const held = node.later<object>();
    const { element } = box((request) => (request.key === key ? held.promise : {}));
    element.querySelector<HTMLInputElement>('input[type=password]')!.value = 'secret';
    buttonNamed(element, name).click();
    await flush();
    state.clear();
    await state.begin('bob', 'token-b', false);
    held.settle(reply);
    await flush();
    expect([state.pendingRecoveryCode, document.querySelector('.sheet'), node.toast()]).toEqual(['', null, toast]);
    expect(open).not.toHaveBeenCalled();
  });
});

describe('recovery code reminder', () => {
  it('shows the pending code; written down empties it and redraws', () => {
    const state = app().state;
    state.pendingRecoveryCode = 'ABCD-EFGH';
    const rerender = vi.fn();
    const element = recoveryCodeBox(rerender);
    expect(element.querySelector('.codebox')?.textContent).toBe('ABCD-EFGH');
    buttonNamed(element, "I've written it down").click();
    expect([state.pendingRecoveryCode, rerender.mock.calls.length]).toEqual(['', 1]);
  });
});
