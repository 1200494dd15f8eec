// A seed's zip download: what it holds, its virus-scan state, and the Download button that saves
// it through the desktop app with a progress bar and a Cancel button.
import { IN_SHELL } from '../../native/flags';
import { DOWNLOAD_CANCELLED, cancelDownload, downloadFile } from '../../native/download';
import { errorText } from '../../node/errors';
import type { Seed, SeedDownload } from '../../node/types';
import { app } from '../../state/app';
import { el } from '../../ui/dom';
import { formatBytes, formatDate } from '../../ui/format';
import { showToast } from '../../ui/toast';
import { accessFor, goldLink, playLinks } from './access';
import { VERIFY_TO_DOWNLOAD } from './texts';

/** How the native download words a 409 that came without the node's own explanation. */
const SCAN_REFUSAL = 'Download failed (HTTP 409).';
export const STILL_SCANNING = 'This download is still being checked for viruses. Try again in a few minutes.';
export const NOT_AVAILABLE = "This file isn't available to download.";

/** "ClamAV" for any ClamAV engine text, else the text, else "the node". */
export function scannerName(engine: string | null | undefined): string {
  const text = engine ?? '';
  if (/clam/i.test(text)) return 'ClamAV';
  return text || 'the node';
}

function plural(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}

function summary(d: SeedDownload): string {
  const contents = [
    typeof d.files === 'number' ? plural(d.files, 'file') : '',
    typeof d.programs === 'number' ? plural(d.programs, 'program') : '',
  ].filter(Boolean).join(' · ');
  return [typeof d.size === 'number' ? formatBytes(d.size) : '', contents].filter(Boolean).join(' · ');
}

/** The scan line, and whether the state lets the file be downloaded. */
function scanState(d: SeedDownload): { line: HTMLElement; offered: boolean } {
  switch (d.status) {
    case 'pending':
      return { line: el('div.scan.muted', 'Checking for viruses…'), offered: false };
    case 'clean': {
      const date = formatDate(d.scanned_at);
      return { line: el('div.scan.success', `✓ Scanned by ${scannerName(d.engine)}${date ? ` on ${date}` : ''}`), offered: true };
    }
    case 'unavailable':
      return { line: el('div.scan.warn', 'Not virus-scanned: this test node has no scanner.'), offered: true };
    case 'error':
      return {
        line: el('div.scan.warn', "The virus scanner couldn't check this file yet. QAV tries again automatically; the download opens when it passes."),
        offered: false,
      };
    default:
      return { line: el('div.scan.danger', "This download didn't pass the safety check."), offered: false };
  }
}

let downloads = 0;

/** The address to download from, or null when the play links were refused (the block then changes). */
async function downloadAddress(seed: Seed): Promise<string | null> {
  const { client } = app();
  if (!seed.exclusive && seed.full) return client.media(seed.full);
  const links = await playLinks(seed);
  if (!links) return null;
  // The node withholds the file: saying so beats asking the native side for an empty address.
  if (!links.full) throw new Error(NOT_AVAILABLE);
  return client.media(links.full);
}

function downloadButton(seed: Seed, d: SeedDownload, block: HTMLElement, row: HTMLElement): HTMLButtonElement {
  const button = el('button.btn.small', { type: 'button' }, 'Download');
  button.addEventListener('click', async () => {
    if (!IN_SHELL) {
      showToast('Downloading needs the desktop app.', true);
      return;
    }
    button.disabled = true;
    button.textContent = 'Downloading…';
    const downloadId = `download-${++downloads}`;
    const bar = el('div');
    const track = el('div.progress', bar);
    const cancel = el('button.btn.small.secondary', { type: 'button', onclick: () => void cancelDownload(downloadId).catch(() => {}) }, 'Cancel');
    const progress = el('div.download-progress.hidden', track, cancel);
    row.append(progress);
    try {
      const url = await downloadAddress(seed);
      if (url === null) {
        block.replaceWith(downloadBlock(seed));
        return;
      }
      progress.classList.remove('hidden');
      const path = await downloadFile(url, d.name ?? '', {
        downloadId,
        onProgress: ({ received, total }) => {
          // Without a size the share is unknown: a full bar at the first byte would say "done".
          track.classList.toggle('indeterminate', !(total > 0));
          bar.style.width = total > 0 ? `${Math.min(100, (received / total) * 100)}%` : '';
        },
      });
      if (path) showToast(`Saved to ${path}`);
    } catch (error) {
      const text = errorText(error);
      if (text === DOWNLOAD_CANCELLED) showToast(text);
      else showToast(text === SCAN_REFUSAL ? STILL_SCANNING : text, true);
    } finally {
      progress.remove();
      button.disabled = false;
      button.textContent = 'Download';
    }
  });
  return button;
}

export function downloadBlock(seed: Seed): HTMLElement {
  const d = seed.download ?? {};
  const row = el('div.actions-row');
  const { line, offered } = scanState(d);
  const block = el('div.media.download.no-open',
    el('div.download-head',
      el('span.badge', 'ZIP'),
      el('div', el('b.name', d.name ?? ''), el('div.small.muted', summary(d)))),
    line,
    (d.status === 'clean' || d.status === 'unavailable') && d.sha256
      ? el('div.mono.small.muted', { title: 'SHA-256 of the zip' }, `SHA-256 ${d.sha256}`)
      : null,
    row);
  if (!offered) return block;
  const access = seed.exclusive ? accessFor(seed) : 'full';
  const back = { name: 'seed', id: seed.id, seed } as const;
  if (access === 'login') row.append(goldLink('Log in to download', access, back, VERIFY_TO_DOWNLOAD));
  else if (access === 'verify') row.append(goldLink('Verify your phone to download', access, back, VERIFY_TO_DOWNLOAD));
  else row.append(downloadButton(seed, d, block, row));
  return block;
}
