// Restoring wallets from a backup file onto this node. Only the wallets the file held are marked
// as backed up.
import { errorText } from '../../node/errors';
import { forgetPicked, pickFile, readPicked } from '../../native/files';
import { IN_SHELL } from '../../native/flags';
import { app } from '../../state/app';
import { coinsMoved } from '../../state/balances';
import { el } from '../../ui/dom';
import { setStatus, tellStatus } from '../../ui/status';
import { showToast } from '../../ui/toast';
import type { WalletView } from './view';

export const BACKUP_READ_LIMIT = 2_097_152;

export function importedText(count: number): string {
  return `Imported ${count} wallet${count === 1 ? '' : 's'}.`;
}

/** The restore box; built once per opening of the view. */
export function restoreBox(view: WalletView): HTMLElement {
  const passphrase = el('input', { type: 'password', placeholder: "the backup's passphrase", autocomplete: 'off' });
  const button = el('button.btn.secondary', { type: 'button' }, 'Choose backup file and import');
  const status = el('div.small.status');

  const restore = async () => {
    if (!IN_SHELL) return;
    if (passphrase.value === '') return setStatus(status, "Enter the backup's passphrase.", 'error');
    status.textContent = '';
    const { client, state } = app();
    const login = state.loginSignal;
    try {
      const picked = await pickFile('backup');
      if (!picked) return;
      // Left while the dialog was open: the file is not read, and its handle is let go.
      if (view.signal.aborted) return forgetPicked(picked.id);
      button.disabled = true;
      const bytes = await readPicked(picked.id, BACKUP_READ_LIMIT).finally(() => forgetPicked(picked.id));
      const imported = await client.importBackup(passphrase.value, new TextDecoder().decode(bytes));
      // The node holds the wallets now: this device records them even if the user has left, but
      // not under another login.
      if (login.aborted) return;
      for (const id of imported) state.rememberWallet(id, '');
      state.markBackedUp(imported);
      showToast(importedText(imported.length));
      coinsMoved();
      if (view.signal.aborted) return;
      passphrase.value = '';
      view.render();
    } catch (error) {
      if (!login.aborted) tellStatus(status, !view.signal.aborted, errorText(error), 'error');
    } finally {
      button.disabled = false;
    }
  };

  button.addEventListener('click', () => void restore());
  return el('div.box.restore',
    el('h3', 'Restore from a backup'),
    el('p.small.muted', 'Bring wallets from a backup file onto this node (for example after a password reset without the recovery code).'),
    el('label', 'Backup passphrase'), passphrase,
    el('div', { style: 'margin-top: 12px' }, button),
    status);
}
