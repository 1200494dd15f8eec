// @vitest-environment happy-dom
// The login view when the node is switched while a registration is on its way (a login answered
// then is dropped: the end-to-end suite shows that).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import '../../../../page/views/login';
import type { RegisterAnswer } from '../../../../page/node/types';
import { mountShell } from '../../../../page/shell/frame';
import { showRoute } from '../../../../page/shell/navigation';
import { app } from '../../../../page/state/app';

const { client, state } = app();
const OLD_NODE = 'http://127.0.0.1:8200';
let unmount: () => void = () => {};

const button = (label: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('.centre button, .sheet button')].find((b) => b.textContent === label)!;
const status = () => document.querySelector('.centre .status')?.textContent;
const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  state.setNode(OLD_NODE);
  unmount = mountShell(document.body.appendChild(document.createElement('div')));
  showRoute({ name: 'login' });
  document.querySelector<HTMLInputElement>('#login-user')!.value = 'ann';
  document.querySelector<HTMLInputElement>('#login-password')!.value = 'eight chars';
});

afterEach(() => {
  unmount();
  state.clear();
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

describe('a registration answered after the user switched nodes', () => {
  it('shows the recovery code, naming the node the account is on, and starts no session', async () => {
    let answer: (value: RegisterAnswer) => void = () => {};
    vi.spyOn(client, 'register').mockReturnValue(new Promise((resolve) => { answer = resolve; }));
    button('Create account').click();
    button('Live node').click();
    answer({ user: 'ann', token: 't', recovery_code: 'CODE-1234' });
    await flush();
    expect(document.querySelector('.sheet .codebox')?.textContent).toBe('CODE-1234');
    expect(document.querySelector('.sheet')?.textContent).toContain(`created on ${OLD_NODE}`);
    expect(document.querySelectorAll('.sheet button')).toHaveLength(2);
    button("I've written it down").click();
    await flush();
    expect([state.loggedIn, state.pendingRecoveryCode, document.querySelector('.screen')?.getAttribute('data-route')])
      .toEqual([false, '', 'login']);
    expect(status()).toBe(`Account ann created on ${OLD_NODE}. Switch back to that node to log in.`);
  });
});
