// "Your wallets": create a wallet on the node, or add one by its id.
import { NodeError, errorText } from '../../node/errors';
import { app } from '../../state/app';
import { collectEarnings } from '../../state/earnings';
import { coinBurst } from '../../ui/burst';
import { el, fill } from '../../ui/dom';
import { OneRun } from '../../ui/one-run';
import { showToast } from '../../ui/toast';
import type { WalletView } from './view';

// A creation outlives the drawing (and the opening) of the view that started it.
const creating = new OneRun();

async function createWallet(view: WalletView, name: HTMLInputElement): Promise<void> {
  const { client, state } = app();
  const login = state.loginSignal;
  const owner = state.walletOwner;
  showToast('Creating a wallet…');
  try {
    const created = await client.createWallet(name.value);
    // The node made it for the user who asked: it is filed under them even when their login has
    // ended meanwhile, and the wallet view shown now (maybe a later opening) draws it from the state.
    state.rememberWallet(created.id, created.name ?? '', false, owner);
    if (login.aborted) return;
    if (!view.signal.aborted) {
      name.value = '';
      view.select(created.id);
    }
    const granted = typeof created.qav_balance === 'number' ? created.qav_balance : 0;
    if (granted > 0) coinBurst(granted, 'Welcome grant');
    // Records the new balances, so that the grant is not celebrated again as earnings.
    await collectEarnings(state);
    if (login.aborted) return;
    showToast('Wallet created. Now back it up: see the orange box.');
    view.render();
  } catch (error) {
    if (!login.aborted) showToast(errorText(error), true);
  }
}

// The node shows any wallet to anyone: a wallet added by id is kept as one the user watches, not as
// one of their own, until the node lists it among the user's wallets.
async function addById(view: WalletView, field: HTMLInputElement): Promise<void> {
  const id = field.value.trim();
  if (id === '') return;
  try {
    const info = await app().client.wallet(id, view.signal);
    if (view.signal.aborted) return;
    // The node's own spelling of the id, or the one typed when its answer leaves it out.
    const added = typeof info.id === 'string' && info.id !== '' ? info.id : id;
    app().state.rememberWallet(added, info.name ?? '', true);
    field.value = '';
    view.select(added);
  } catch (error) {
    if (view.signal.aborted) return;
    showToast(error instanceof NodeError && error.status === 404 ? "That wallet isn't on this node." : errorText(error), true);
  }
}

/**
 * The box, built once per opening of the view so that a re-render keeps what is typed; `refresh`
 * shows or hides the line for a user without wallets.
 */
export function walletsBox(view: WalletView): { box: HTMLElement; refresh(hasWallets: boolean): void } {
  const name = el('input', { placeholder: 'new wallet name (optional)' });
  const create = creating.offer(el('button.btn.small', { type: 'button' }, 'Create wallet'), () => createWallet(view, name));
  const id = el('input', { placeholder: 'wallet ID you already own on this node', spellcheck: 'false' });
  const none = el('div');
  const box = el('div.box.wallets',
    el('h3', 'Your wallets'),
    none,
    el('div.row', name, create),
    el('div.row', { style: 'margin-top: 8px' }, id,
      el('button.btn.secondary.small', { type: 'button', onclick: () => void addById(view, id) }, 'Add by ID')),
    el('p.small.muted', 'Your first wallet receives the 100 QAV welcome grant once your phone number is verified.'));
  const refresh = (hasWallets: boolean) =>
    fill(none, !hasWallets && el('p.muted', "You don't have a wallet on this device yet. Create one below."));
  return { box, refresh };
}
