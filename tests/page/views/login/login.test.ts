// @vitest-environment happy-dom
// The login view's controls as the browser gets them: what it fills in, suggests and checks.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import '../../../../page/views/login/index';
import { app } from '../../../../page/state/app';
import { mountShell } from '../../../../page/shell/frame';
import { showRoute } from '../../../../page/shell/navigation';

let unmount: () => void = () => {};

beforeEach(() => {
  app().client.baseUrl = 'http://127.0.0.1:8100';
  const root = document.createElement('div');
  document.body.appendChild(root);
  unmount = mountShell(root);
  showRoute({ name: 'login' });
});

afterEach(() => {
  unmount();
  document.body.replaceChildren();
});

describe('the login view', () => {
  it.each([
    ['#login-user', { type: 'text', placeholder: 'username', autocomplete: 'username', autocapitalize: 'off', spellcheck: 'false' }],
    ['#login-password', { type: 'password', placeholder: 'password', autocomplete: 'current-password' }],
    ['#login-email', { type: 'email', placeholder: 'e-mail (optional)', autocomplete: 'email' }],
    ['input[placeholder="or another node\'s address"]', { type: 'text', spellcheck: 'false' }],
  ])('%s carries its settings', (selector, attributes) => {
    const input = document.querySelector(`.centre ${selector}`)!;
    const shown = Object.fromEntries(Object.keys(attributes).map((name) => [name, input.getAttribute(name)]));
    expect(shown).toEqual(attributes);
  });
});
