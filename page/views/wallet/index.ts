// The route `wallet`: the user's wallets on this node, sending, backups and the account boxes. The
// page is drawn again after every change; the boxes with fields (send, "Your wallets", backup,
// restore, account recovery) are made once per opening and carried into each drawing, so a
// re-render never loses what is typed or under way.
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { pageHead } from '../../shell/page-head';
import { registerRoute, type RouteOf } from '../../shell/routes';
import { setVerifiedHook } from '../../shell/verification';
import { accountRecoveryBox, phoneVerifyBox, recoveryCodeBox } from '../profile/account-boxes';
import { backupBox, backupHeading } from './backup';
import { historyBox } from './history';
import { restoreBox } from './restore';
import { sendBox } from './send';
import type { WalletView } from './view';
import { walletBox } from './wallet-box';
import { walletsBox } from './wallets-box';

function renderWallet(_route: RouteOf<'wallet'>, screen: HTMLDivElement, signal: AbortSignal): () => void {
  const state = app().state;
  const page = el('div.page.wallet-page');
  let selected = state.wallets()[0]?.id ?? '';
  // Counts drawings: an answer asked for by an earlier one is not shown.
  let drawing = 0;

  const view: WalletView = {
    get selected() {
      return selected;
    },
    signal,
    select(id) {
      selected = id;
      render();
    },
    render: () => render(),
  };
  const send = sendBox(view);
  const backup = backupBox(view);
  const restore = restoreBox(view);
  const yours = walletsBox(view);
  const recovery = accountRecoveryBox(() => render(), signal);

  function render(): void {
    if (signal.aborted) return;
    const drawn = ++drawing;
    drawnWallets = walletIds();
    if (!state.loggedIn) {
      fill(page, el('div.empty', 'Log in to see this page.'));
      return;
    }
    const wallets = state.wallets();
    if (!wallets.some((note) => note.id === selected)) selected = wallets[0]?.id ?? '';
    const has = wallets.length > 0;
    backup.heading.textContent = backupHeading();
    yours.refresh(has);
    send.refresh();
    recovery.refresh();
    fill(page,
      state.pendingRecoveryCode !== '' && recoveryCodeBox(render),
      state.verified === false && phoneVerifyBox(),
      has && walletBox(view, wallets, () => drawn === drawing),
      has && send.box,
      yours.box,
      has && backup.box,
      restore,
      recovery.box,
      has && historyBox(view));
  }

  // A wallet filed by work that outlived the opening that started it (a creation, an import) is
  // drawn here too. Checked once the change is done: the view's own changes draw it already.
  let drawnWallets = '';
  const walletIds = () => state.wallets().map((note) => note.id).join('\n');
  const unsubscribe = state.onChange(() =>
    queueMicrotask(() => {
      if (walletIds() !== drawnWallets) render();
    }));

  fill(screen, pageHead('Wallet'), page);
  setVerifiedHook(render);
  render();
  if (state.loggedIn) {
    const login = state.loginSignal;
    app().client.verifyStatus(signal).then(
      (status) => {
        if (!signal.aborted && state.noteVerifyStatus(status, login)) render();
      },
      () => {},
    );
  }
  return () => {
    unsubscribe();
    setVerifiedHook(null);
  };
}

registerRoute('wallet', renderWallet);
