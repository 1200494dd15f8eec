// The login kept across restarts, as one entry of the operating system's credential store. A
// browser tab keeps no login: outside the desktop shell these do nothing.
import { invoke } from '../native/bridge';
import { IN_SHELL } from '../native/flags';

const SESSION_KEY = 'session';

/** The stored session text, or null when none is stored (or outside the shell). */
export async function loadSession(): Promise<string | null> {
  if (!IN_SHELL) return null;
  return invoke<string | null>('plugin:secure-store|get', { key: SESSION_KEY });
}

export async function saveSession(value: string): Promise<void> {
  if (!IN_SHELL) return;
  await invoke('plugin:secure-store|set', { key: SESSION_KEY, value });
}

export async function forgetSession(): Promise<void> {
  if (!IN_SHELL) return;
  await invoke('plugin:secure-store|delete', { key: SESSION_KEY });
}

/** Where AppState keeps the session; tests give a fake. */
export interface SessionStore {
  load(): Promise<string | null>;
  save(value: string): Promise<void>;
  forget(): Promise<void>;
}

export const secureSessionStore: SessionStore = { load: loadSession, save: saveSession, forget: forgetSession };
