// The account sheet behind the account button and the top bar's "•••".
import { app } from '../state/app';
import { el } from '../ui/dom';
import { nodeHost } from '../ui/format';
import type { Route } from './routes';
import { clearBackStack, navigate, showRoute } from './navigation';
import { openSheet } from '../ui/sheet';
import { showToast } from '../ui/toast';

type Choice = Route | 'logout';

async function logOut(): Promise<void> {
  showToast('Logging out…');
  await app().state.logout();
  showToast('Logged out.');
  clearBackStack();
  showRoute({ name: 'login' });
}

export async function openAccountMenu(): Promise<void> {
  const state = app().state;
  if (!state.loggedIn) return;
  const user = state.user;
  const login = state.loginSignal;
  const choice = await openSheet<Choice>((close) => {
    const option = (label: string, route: Route) =>
      el('button.btn.secondary.block', { type: 'button', onclick: () => close(route) }, label);
    return [
      el('h3', `@${user}`),
      el('div.small.muted', `Node: ${nodeHost(state.node)}`),
      el('div.btns',
        option('Your posts', { name: 'feed', src: 'mine' }),
        option('Edit profile', { name: 'editprofile' }),
        option('Your ads', { name: 'ads' }),
        option('Wallet', { name: 'wallet' }),
        el('button.btn.danger.block', { type: 'button', onclick: () => close('logout') }, `Log out @${user}`),
        el('button.btn.secondary.block', { type: 'button', onclick: () => close() }, 'Cancel')),
    ];
  });
  // A choice made after this login ended (expired while the sheet was open) belongs to nobody.
  if (choice === undefined || login.aborted) return;
  if (choice === 'logout') await logOut();
  else navigate(choice);
}
