// The encrypted backup: the node seals the user's wallets with a passphrase, and the file is saved
// where the user chooses. Only the user's own wallets count as backed up by it.
import { errorText } from '../../node/errors';
import { saveText } from '../../native/files';
import { IN_SHELL } from '../../native/flags';
import { app } from '../../state/app';
import { el } from '../../ui/dom';
import { setStatus, tellStatus, type StatusStyle } from '../../ui/status';
import { showToast } from '../../ui/toast';
import type { WalletView } from './view';

export const MIN_PASSPHRASE = 12;

/** The file's time stamp: UTC as "20261216-203512". */
export function backupStamp(now: Date): string {
  return now.toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
}

/** What is wrong with the export form, or null. */
export function backupProblem(password: string, passphrase: string, confirmation: string): string | null {
  if (password === '') return 'Enter your account password.';
  if (passphrase.length < MIN_PASSPHRASE) return 'The backup passphrase needs at least 12 characters.';
  if (passphrase !== confirmation) return "The two passphrases don't match.";
  return null;
}

const BACKUP_ADVICE =
  'Your wallet keys live encrypted on your node, unlocked by your password (or your recovery code after a reset). If you lose both, or the node loses its data, your QAV is gone. Export an encrypted backup and keep the file and its passphrase somewhere safe, apart from each other. Anyone with both can spend your QAV.';

/** The backup box; built once per opening of the view. `heading` is refreshed by each render. */
export function backupBox(view: WalletView): { box: HTMLElement; heading: HTMLElement } {
  const password = el('input', { type: 'password', placeholder: 'account password', autocomplete: 'current-password' });
  const passphrase = el('input', { type: 'password', placeholder: 'a new backup passphrase, 12+ characters', autocomplete: 'new-password' });
  const confirmation = el('input', { type: 'password', placeholder: 'type the passphrase again', autocomplete: 'new-password' });
  const button = el('button.btn', { type: 'button', style: 'background: #ffad1f; color: #000' }, 'Export backup file');
  const status = el('div.small.status', { style: 'white-space: pre-line' });
  const heading = el('h3');

  // The user asked for the file: once the node has sealed it, it is saved even if they have left
  // the view meanwhile, and the outcome is told there or in a toast; never for another login.
  const exportBackup = async () => {
    const problem = backupProblem(password.value, passphrase.value, confirmation.value);
    if (problem) return setStatus(status, problem, 'error');
    const { client, state } = app();
    const user = state.user;
    const login = state.loginSignal;
    const tell = (text: string, style: StatusStyle) => tellStatus(status, !view.signal.aborted, text, style);
    button.disabled = true;
    setStatus(status, 'Encrypting your backup on the node…', 'muted');
    try {
      const backup = await client.exportBackup(password.value, passphrase.value);
      if (login.aborted) return;
      const name = `${user}-wallet-backup-${backupStamp(new Date())}.json`;
      const path = IN_SHELL ? await saveText(name, JSON.stringify(backup, null, 2)) : null;
      if (login.aborted) return;
      // A save the user cancelled needs no word once they have left.
      if (path === null) return tell("The backup was made but wasn't saved to a file.", 'muted');
      state.markBackedUp();
      if (view.signal.aborted) return showToast(`Backup saved to ${path}.`);
      for (const field of [password, passphrase, confirmation]) field.value = '';
      setStatus(status, `Saved to ${path}\nMove it somewhere safe (a USB stick, a password manager). Store the passphrase separately.`, 'success');
      showToast('Backup saved.');
      view.render();
    } catch (error) {
      if (!login.aborted) tell(errorText(error), 'error');
    } finally {
      button.disabled = false;
    }
  };

  button.addEventListener('click', () => void exportBackup());
  const box = el('div.box.warn.backup',
    heading,
    el('p.small', BACKUP_ADVICE),
    el('label', 'Account password'), password,
    el('label', 'Backup passphrase'), passphrase,
    el('label', 'Confirm passphrase'), confirmation,
    el('div', { style: 'margin-top: 12px' }, button),
    status);
  return { box, heading };
}

export function backupHeading(): string {
  return app().state.needsBackup() ? '⚠ Back up your wallet' : '✓ Backed up. Export again after adding a wallet.';
}
