// The login view: log in, create an account, ask for a password reset, or choose the node.
import { app } from '../../state/app';
import { afterLogin } from '../../shell/after-login';
import { DEFAULT_NODE_URL, LOCAL_TEST_NODE } from '../../node/config';
import { el } from '../../ui/dom';
import { NodeError, UNEXPECTED_MESSAGE, errorText } from '../../node/errors';
import { openExternal } from '../../ui/external';
import { IS_ANDROID } from '../../native/flags';
import { showRecoveryCode } from '../../shell/recovery-code';
import { registerRoute, type RouteOf } from '../../shell/routes';
import { goHome, navigate } from '../../shell/navigation';
import { showToast } from '../../ui/toast';
import type { LoginAnswer } from '../../node/types';

export const MIN_PASSWORD_LENGTH = 8;

// A login answer must name a session; anything else would "log in" without a token.
function checkedSession(answer: LoginAnswer | null, typedName: string): { user: string; token: string } {
  if (!answer || typeof answer.token !== 'string' || answer.token === '') throw new NodeError(200, UNEXPECTED_MESSAGE);
  return { user: typeof answer.user === 'string' && answer.user !== '' ? answer.user : typedName, token: answer.token };
}

function renderLogin(route: RouteOf<'login'>, screen: HTMLDivElement): void {
  const { client, state } = app();

  // spellcheck as the text "false": el drops attributes whose value is false.
  const username = el('input#login-user', {
    type: 'text', placeholder: 'username', autocomplete: 'username', autocapitalize: 'off', spellcheck: 'false',
  });
  const password = el('input#login-password', { type: 'password', placeholder: 'password', autocomplete: 'current-password' });
  const stay = el('input#login-stay', { type: 'checkbox', checked: state.prefs.stayLoggedIn });
  const email = el('input#login-email', { type: 'email', placeholder: 'e-mail (optional)', autocomplete: 'email' });
  const status = el('div.small.muted.status', { role: 'status' });
  const logInButton = el('button.btn.block', { type: 'button' }, 'Log in');
  const createButton = el('button.btn.secondary.block', { type: 'button' }, 'Create account');
  const nodeLine = el('div.small.muted');
  const nodeField = el('input.grow', { type: 'text', placeholder: "or another node's address", spellcheck: 'false' });

  const setStatus = (text: string, isError = false) => {
    status.textContent = text;
    status.className = `small ${isError ? 'danger' : 'muted'} status`;
  };
  const setBusy = (busy: boolean) => {
    logInButton.disabled = busy;
    createButton.disabled = busy;
  };
  const showNode = () => {
    nodeLine.textContent = `Node: ${state.node}`;
    nodeField.value = state.node;
  };
  // Whoever sent the user here gets them back; a login from nowhere goes to the feed.
  const returnAfterSuccess = () => {
    if (route.back) navigate(route.back, { replace: true });
    else goHome();
  };
  // The answer of a node the user has switched away from meanwhile belongs to no session here.
  const sameNode = (node: string) => state.node === node;
  const namesBlank = () => {
    if (username.value.trim() !== '' && password.value !== '') return false;
    setStatus('Enter a username and password.', true);
    return true;
  };

  const logIn = async () => {
    if (namesBlank()) return;
    setBusy(true);
    setStatus('Logging in…');
    const node = state.node;
    try {
      const typed = username.value.trim();
      const session = checkedSession(await client.login(typed, password.value), typed);
      if (!sameNode(node)) return;
      await state.begin(session.user, session.token, stay.checked);
      showToast(`Welcome back, ${session.user}.`);
      void afterLogin();
      returnAfterSuccess();
    } catch (error) {
      setStatus(error instanceof NodeError && error.status === 401 ? 'Wrong username or password.' : errorText(error), true);
    } finally {
      setBusy(false);
      password.value = '';
    }
  };

  const createAccount = async () => {
    if (namesBlank()) return;
    if (Array.from(password.value).length < MIN_PASSWORD_LENGTH) {
      setStatus(`Use a password of at least ${MIN_PASSWORD_LENGTH} characters.`, true);
      return;
    }
    setBusy(true);
    setStatus('Creating your account…');
    const node = state.node;
    try {
      const typed = username.value.trim();
      const answer = await client.register(typed, password.value, email.value);
      const session = checkedSession(answer, typed);
      const code = typeof answer.recovery_code === 'string' ? answer.recovery_code : '';
      if (!sameNode(node)) {
        // No session starts on a node the user left, but the account exists there, and its
        // recovery code is shown only this once.
        if (code) await showRecoveryCode(code, true, node);
        setStatus(`Account ${session.user} created on ${node}. Switch back to that node to log in.`);
        return;
      }
      await state.begin(session.user, session.token, stay.checked);
      password.value = '';
      if (code) await showRecoveryCode(code, true);
      showToast(`Account created. Welcome, ${session.user}! Now create your first wallet.`);
      void afterLogin();
      navigate({ name: 'wallet' }, { replace: true });
    } catch (error) {
      setStatus(errorText(error), true);
    } finally {
      setBusy(false);
    }
  };

  const useNode = (address: string) => {
    if (!state.setNode(address)) {
      setStatus('Enter a node address starting with http:// or https://.', true);
      return;
    }
    username.value = '';
    password.value = '';
    showNode();
    setStatus(`Using node ${state.node}.`);
  };

  const forgotPassword = async () => {
    if (await openExternal(`${state.node}/reset`)) setStatus('Reset your password in the browser, then log in here with the new one.');
    else setStatus("Couldn't open the browser.", true);
  };

  logInButton.addEventListener('click', () => void logIn());
  createButton.addEventListener('click', () => void createAccount());
  username.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      password.focus();
    }
  });
  password.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !logInButton.disabled) {
      event.preventDefault();
      void logIn();
    }
  });
  nodeField.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      useNode(nodeField.value);
    }
  });
  showNode();

  screen.appendChild(el('div.page.narrow',
    el('div.login-head',
      el('div.logo.big', 'QAV'),
      el('h2', 'Velmora Coin'),
      el('p.muted', 'Log in or create an account to see the feed and your wallet.')),
    el('div.box',
      el('label', { for: 'login-user' }, 'Username'), username,
      el('label', { for: 'login-password' }, 'Password'), password,
      el('label.check', stay, IS_ANDROID ? 'Stay logged in on this phone' : 'Stay logged in on this computer'),
      el('p.small.warn-text',
        "Your password also unlocks your wallets. Forgot it? Reset it with your phone or email, and the recovery code you'll get when you create your account brings your wallets back with it."),
      el('label', { for: 'login-email' }, 'E-mail, for new accounts'), email,
      status,
      el('div.stack', logInButton, createButton),
      el('div.forgot', el('button.linkbtn', { type: 'button', onclick: () => void forgotPassword() }, 'Forgot password?'))),
    el('div.box',
      el('h3', 'Node'),
      nodeLine,
      el('div.row.wrap.node-choices',
        el('button.btn.secondary.small', { type: 'button', onclick: () => useNode(DEFAULT_NODE_URL) }, 'Live node'),
        el('button.btn.secondary.small', { type: 'button', onclick: () => useNode(LOCAL_TEST_NODE) }, 'Local test node')),
      el('div.row.node-choices', nodeField,
        el('button.btn.small', { type: 'button', onclick: () => useNode(nodeField.value) }, 'Use')),
      el('p.small.muted', 'Switching nodes logs you out: an account lives on one node.')),
    el('div.browse',
      el('button.linkbtn', { type: 'button', onclick: goHome }, 'Browse the feed without logging in'))));

  if (!IS_ANDROID) username.focus();
  // Nothing outlives the screen (no timers, no listeners elsewhere): no disposer.
}

registerRoute('login', renderLogin);
