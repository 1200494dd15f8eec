// The chosen wallet: the choice of wallet, its balance (with a burst for what it earned since last
// seen), its id and the buttons to copy the id and to refresh.
import type { WalletNote } from '../../state/prefs';
import { app } from '../../state/app';
import { walletCents } from '../../state/earnings';
import { coinBurst } from '../../ui/burst';
import { copyText } from '../../ui/clipboard';
import { el } from '../../ui/dom';
import { formatCoins, shortId } from '../../ui/format';
import { showToast } from '../../ui/toast';
import type { WalletView } from './view';

function walletChoice(view: WalletView, wallets: readonly WalletNote[]): HTMLSelectElement {
  const choice = el('select.wallet-choice', { 'aria-label': 'Wallet' },
    wallets.map((note) => el('option', { value: note.id }, `${note.name || 'Wallet'}  (${shortId(note.id)})`)));
  choice.value = view.selected;
  choice.addEventListener('change', () => view.select(choice.value));
  return choice;
}

// The balance is written only while the wallet it was asked for is still the one shown: a slow
// answer must not appear under another wallet, nor celebrate its coins there.
function showBalance(view: WalletView, line: HTMLElement, stillShown: () => boolean): void {
  const { client, state } = app();
  const wallet = view.selected;
  client.wallet(wallet, view.signal).then(
    (info) => {
      if (!stillShown() || view.selected !== wallet) return;
      const cents = walletCents(info);
      if (cents === null) {
        line.textContent = '—';
        return;
      }
      line.textContent = formatCoins(cents);
      const gain = state.noteBalance(wallet, cents);
      if (gain > 0) coinBurst(gain / 100, 'You earned QAV!');
    },
    () => {
      if (stillShown() && view.selected === wallet) line.textContent = '—';
    },
  );
}

export function walletBox(view: WalletView, wallets: readonly WalletNote[], stillShown: () => boolean): HTMLElement {
  const balance = el('div.gold.balance', { style: 'font-size: 36px; font-weight: 800' }, '…');
  showBalance(view, balance, stillShown);
  const id = view.selected;
  return el('div.box.wallet-box',
    walletChoice(view, wallets),
    balance,
    el('div.mono.muted', `ID ${shortId(id)}`),
    el('div.row', { style: 'margin-top: 12px' },
      el('button.btn.secondary.small', {
        type: 'button',
        onclick: async () => {
          if (await copyText(id)) showToast('Wallet ID copied. Share it to receive QAV.');
        },
      }, 'Copy ID'),
      el('button.btn.secondary.small', { type: 'button', onclick: () => view.render() }, 'Refresh')));
}
