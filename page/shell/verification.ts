// Phone verification happens on a page of the node, in the system browser. The page here only
// starts it and, when the user comes back to the window, notices that the node now says verified.
import { errorText } from '../node/errors';
import { app } from '../state/app';
import { collectEarnings } from '../state/earnings';
import { coinBurst } from '../ui/burst';
import { openExternal } from '../ui/external';
import { showToast } from '../ui/toast';
import { renderSidePanel } from './side-panel';

// The login that opened a verification page, until the node reports the phone as verified. A
// verification belongs to the user who started it: once that login ends, nothing is pending.
let pendingFor: AbortSignal | null = null;

/** True from opening a verification page until the node reports the phone as verified or the login changes. */
export function verificationPending(): boolean {
  return pendingFor !== null && !pendingFor.aborted;
}

/** Set by the wallet view while it is shown, so a verification finished elsewhere redraws it. */
export let verifiedHook: (() => void) | null = null;

export function setVerifiedHook(hook: (() => void) | null): void {
  verifiedHook = hook;
}

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost']);

/**
 * The verification page to open for a link the node sent, or null when it is not one to open:
 * https anywhere, plain http only on this computer (a local test node). The link comes from the
 * node, so anything else (another scheme, a look-alike host) is refused.
 */
export function verificationPageUrl(link: unknown): string | null {
  if (typeof link !== 'string') return null;
  let url: URL;
  try {
    url = new URL(link);
  } catch {
    return null;
  }
  if (url.protocol === 'https:') return url.href;
  if (url.protocol === 'http:' && LOOPBACK_HOSTS.has(url.hostname.toLowerCase())) return url.href;
  return null;
}

export async function startPhoneVerification(): Promise<void> {
  const { client, state } = app();
  if (!state.loggedIn) return;
  const login = state.loginSignal;
  try {
    const link = await client.verifyLink(login);
    // A link asked for by a login that has ended is no business of the one now.
    if (login.aborted) return;
    if (link?.verified === true) {
      state.verified = true;
      showToast('Your phone is already verified.');
      return;
    }
    const url = verificationPageUrl(link?.url);
    if (url === null) {
      showToast('The node sent an unexpected verification link.', true);
      return;
    }
    if (!(await openExternal(url))) {
      showToast("Couldn't open the browser.", true);
      return;
    }
    showToast('Opening phone verification…');
    pendingFor = login;
  } catch (error) {
    if (!login.aborted) showToast(errorText(error), true);
  }
}

function coins(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

async function recheckOnce(): Promise<void> {
  const { client, state } = app();
  const login = state.loginSignal;
  const previous = state.verified;
  const status = await client.verifyStatus(login);
  if (!state.noteVerifyStatus(status, login) || !state.verified) return;
  pendingFor = null;
  state.locked.clear();
  if (previous !== true) {
    showToast('Phone verified. Rewards are on.');
    const bonus = coins(status.rewards?.first_post_bonus);
    const reward = coins(status.rewards?.grant) + bonus;
    if (reward > 0) {
      coinBurst(reward, bonus !== 0 ? "You're verified! Welcome grant + first post bonus" : "You're verified! Welcome grant");
    }
    // The granted coins are not earnings: take them into the last seen balances now.
    await collectEarnings(state);
  }
  verifiedHook?.();
  await renderSidePanel();
}

let running: Promise<void> | null = null;

/**
 * Asks the node again after the user returned to the window, while a verification is pending.
 * Focus and visibility events come in pairs: a second call while one is asking joins it, so the
 * node is asked once and the welcome is shown once.
 */
export function recheckVerification(): Promise<void> {
  if (running) return running;
  if (!verificationPending() || !app().state.loggedIn) return Promise.resolve();
  running = recheckOnce()
    .catch(() => {
      // Asked again on the next return to the window.
    })
    .finally(() => {
      running = null;
    });
  return running;
}

/** Rechecks whenever the window gains focus or the document becomes visible again. */
export function installVerificationListeners(target: Window = window): () => void {
  const onFocus = () => void recheckVerification();
  const onVisible = () => {
    if (!target.document.hidden) void recheckVerification();
  };
  target.addEventListener('focus', onFocus);
  target.document.addEventListener('visibilitychange', onVisible);
  return () => {
    target.removeEventListener('focus', onFocus);
    target.document.removeEventListener('visibilitychange', onVisible);
  };
}
