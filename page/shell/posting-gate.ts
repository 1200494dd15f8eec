// Posting needs a login and, on nodes that ask for it, a verified phone. The gate checks both
// before the composer (or any other posting action) opens.
import { app } from '../state/app';
import { el } from '../ui/dom';
import { navigate } from './navigation';
import type { Route } from './routes';
import { openSheet } from '../ui/sheet';
import { startPhoneVerification } from './verification';

export const VERIFY_TO_POST =
  'Verify your phone number to post on the QAV network. It takes a minute, and it keeps bots and spam out.';

/** Explains why the phone is needed; starts the verification only when the user agrees. */
export async function promptPhoneVerification(message: string): Promise<void> {
  const agreed = await openSheet<boolean>((close) => [
    el('h3', 'Verify your phone'),
    el('p.muted', message),
    el('div.btns',
      el('button.btn.block', { type: 'button', onclick: () => close(true) }, 'Verify my phone'),
      el('button.btn.secondary.block', { type: 'button', onclick: () => close(false) }, 'Not now')),
  ]);
  if (agreed === true) await startPhoneVerification();
}

// True when the node says this user may post; an unanswerable node lets the action through (it
// refuses unverified posts itself, and the composer explains that refusal).
async function mayPost(login: AbortSignal): Promise<boolean> {
  const { client, state } = app();
  try {
    const health = await client.health();
    if (health?.phone_required_to_post !== true) return true;
    state.noteVerifyStatus(await client.verifyStatus(login), login);
    return state.verified === true;
  } catch {
    return true;
  }
}

/**
 * Runs the action when posting is allowed; otherwise asks for a login (which returns to `back`,
 * the composer unless the caller posts from elsewhere) or a phone verification.
 */
export async function gatePosting(action: () => void, back: Route = { name: 'post' }): Promise<void> {
  const state = app().state;
  if (!state.loggedIn) {
    navigate({ name: 'login', back });
    return;
  }
  if (state.verified === true) {
    action();
    return;
  }
  const login = state.loginSignal;
  const allowed = await mayPost(login);
  // The login ended while the node was asked (an expiry already sent the user to log in): the
  // action was for that login.
  if (login.aborted) return;
  if (allowed) action();
  else await promptPhoneVerification(VERIFY_TO_POST);
}
