// The routes `ads` (the user's campaigns, with a way to stop a running one) and `promote`.
import { errorText } from '../../node/errors';
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { formatCoinAmount } from '../../ui/format';
import { showToast } from '../../ui/toast';
import { navigate } from '../../shell/navigation';
import { pageHead } from '../../shell/page-head';
import { registerRoute, type RouteOf } from '../../shell/routes';
import { campaignRow, readCampaign } from './campaigns';
import { marketLine, readMarket } from './market';
import { renderPromote } from './promote';

async function stopAd(id: string, button: HTMLButtonElement, reload: () => void, signal: AbortSignal): Promise<void> {
  // Disabled until the answer: a second click would ask the node to stop an ad already stopped.
  button.disabled = true;
  try {
    const answer = await app().client.cancelAd(id);
    const refund = typeof answer?.refund === 'number' ? answer.refund : 0;
    showToast(`Ad stopped. ${formatCoinAmount(refund)} back to your wallet.`);
    if (!signal.aborted) reload();
  } catch (error) {
    showToast(errorText(error), true);
    if (!signal.aborted) button.disabled = false;
  }
}

function renderAds(_route: RouteOf<'ads'>, screen: HTMLDivElement, signal: AbortSignal): void {
  const page = el('div.page.ads', el('div.muted', 'Loading…'));
  fill(screen, pageHead('Your ads'), page);
  const { client, state } = app();
  if (!state.loggedIn) {
    navigate({ name: 'login', back: { name: 'ads' } }, { replace: true });
    return;
  }
  const load = () => {
    client.myAds(signal).then(
      (answer) => {
        if (signal.aborted) return;
        const campaigns = answer.campaigns.map(readCampaign);
        fill(page,
          marketLine(readMarket(answer.market)),
          el('p.small.muted', "To start an ad, open one of your posts' ••• menu and choose Promote this post."),
          campaigns.length === 0
            ? el('div.empty', "You haven't run any ads yet.")
            : campaigns.map((campaign) => campaignRow(campaign,
              () => navigate({ name: 'seed', id: campaign.seedId }),
              (button) => void stopAd(campaign.id, button, load, signal))));
      },
      (error: unknown) => {
        if (!signal.aborted) fill(page, el('div.danger', `Couldn't load your ads: ${errorText(error)}`));
      },
    );
  };
  load();
}

registerRoute('ads', renderAds);
registerRoute('promote', renderPromote);
