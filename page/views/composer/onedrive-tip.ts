// The tip shown when a video lives only in OneDrive's cloud and OneDrive isn't running: it explains,
// starts OneDrive and watches until it runs.
import { oneDriveRunning, startOneDrive } from '../../native/files';
import { errorText } from '../../node/errors';
import { el, fill } from '../../ui/dom';

export const ONEDRIVE_POLL_MS = 2000;
export const ONEDRIVE_POLLS = 45;

// Waits, or less when the signal ends it; either way nothing stays on the signal.
function wait(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      signal.removeEventListener('abort', done);
      resolve();
    };
    const timer = setTimeout(done, ms);
    signal.addEventListener('abort', done, { once: true });
  });
}

/** The tip box; its polling ends with the signal or when the tip leaves the screen. */
export function oneDriveTip(signal: AbortSignal, onRunning?: () => void): HTMLElement {
  const text = el('div',
    el('b', 'Tip: start OneDrive. '),
    'Some of your videos are only in OneDrive\'s cloud ("Available when online"), and they download through the OneDrive app, which isn\'t running. Start it, wait until it\'s signed in, then press Post again.');
  const status = el('div.small.status');
  const button = el('button.btn.secondary.small', { type: 'button' }, 'Start OneDrive');
  const tip = el('div.tip.onedrive-tip', text, el('div.row', button), status);
  const watching = () => !signal.aborted && tip.isConnected;
  button.onclick = async () => {
    button.disabled = true;
    try {
      await startOneDrive();
    } catch (error) {
      status.textContent = errorText(error);
      button.disabled = false;
      return;
    }
    status.textContent = 'Starting OneDrive…';
    for (let tries = 0; tries < ONEDRIVE_POLLS && watching(); tries += 1) {
      await wait(ONEDRIVE_POLL_MS, signal);
      if (!watching()) return;
      if (await oneDriveRunning()) {
        if (!watching()) return;
        fill(text, el('b', '✓ OneDrive is running. '), 'Give it a moment to sign in (its cloud icon in the taskbar), then press Post.');
        status.textContent = '';
        tip.classList.add('ok');
        onRunning?.();
        return;
      }
    }
    if (!watching()) return;
    status.textContent = "OneDrive hasn't started yet. Open it from the Start menu, then press Post.";
    button.disabled = false;
  };
  return tip;
}
