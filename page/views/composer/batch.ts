// The batch page (route "batch"): many videos, each posted as its own seed, with one description,
// tags and exclusivity for all of them.
import { forgetPicked, oneDriveMissing, pickVideos, videoInfo, type PickedFile } from '../../native/files';
import { errorText } from '../../node/errors';
import { goBack } from '../../shell/navigation';
import { gatePosting } from '../../shell/posting-gate';
import { el, fill } from '../../ui/dom';
import { formatBytes } from '../../ui/format';
import { showToast } from '../../ui/toast';
import { BatchRow } from './batch-row';
import { batchBusy, batchPage, batchRun, runBatch, type BatchWatcher } from './batch-run';
import { oneDriveTip } from './onedrive-tip';
import { PREVIEW_LENGTHS, checkVideo, samePicked, type VideoCheck } from './rules';
import { readyVideoDecoder } from './thumbnail';

const INTRO = 'Post many videos at once: each one becomes its own post. Up to 100 videos at a time. Videos can be up to 5 GB, or up to 8 GB when QAV can optimise them to 5 GB (it checks first).';
const ONEDRIVE_NOTE = 'Videos in OneDrive: use Add folders. Online-only videos then download one at a time while posting, instead of all at once in the Windows file picker.';
const PICK_HINT = 'In the window that opens, Ctrl-click or Shift-click to pick several videos (or several folders). Each pick adds to the list.';

/** The picks that are not in the list yet; the others' handles are given back. */
export function newPicks(listed: readonly PickedFile[], picked: readonly PickedFile[]): PickedFile[] {
  const fresh: PickedFile[] = [];
  for (const file of picked) {
    if ([...listed, ...fresh].some((known) => samePicked(known, file))) forgetPicked(file.id);
    else fresh.push(file);
  }
  return fresh;
}

export function batchSummary(rows: readonly BatchRow[]): string {
  if (rows.length === 0) return '';
  const posting = rows.filter((row) => row.toPost).length;
  const bytes = rows.filter((row) => row.include.checked && row.state !== 'skipped').reduce((sum, row) => sum + row.file.size, 0);
  return `${rows.length} video${rows.length === 1 ? '' : 's'} found · ${posting} to post · ${formatBytes(bytes)}`;
}

function nothingNewText(pickedSome: boolean, mode: 'folder' | 'files'): string {
  if (pickedSome) return 'Those videos are already in the list.';
  return mode === 'folder' ? 'No videos in that folder (MP4, MOV, WebM, MKV, AVI…).' : 'No videos picked.';
}

export function renderBatch(_route: unknown, screen: HTMLDivElement, signal: AbortSignal): () => void {
  const summary = el('div.small.muted.batch-summary');
  const list = el('div.batch-list');
  const description = el('textarea', { maxLength: 5000, rows: 3, placeholder: 'Description for every video (optional)', 'aria-label': 'Description for every video' });
  const tags = el('input', { type: 'text', maxLength: 300, placeholder: 'Tags, comma-separated (optional)', 'aria-label': 'Tags for every video' });
  const exclusive = el('input', { type: 'checkbox' });
  const radios = PREVIEW_LENGTHS.map((seconds) => el('input', { type: 'radio', name: 'batch-length', value: String(seconds), checked: seconds === 5 }));
  const lengths = el('div.preview-lengths', el('div.small', 'Preview length'), el('div.row', radios.map((radio) => el('label', radio, ` ${radio.value} s`))));
  const postAll = el('button.btn', { type: 'button' }, 'Post all');
  const stop = el('button.btn.secondary', { type: 'button' }, 'Stop after this one');
  const cancelNow = el('button.btn.danger', { type: 'button' }, 'Cancel now');
  const line = el('div.small.batch-line');
  const overall = el('div.small.muted.batch-overall');
  let tip: HTMLElement | null = null;

  function controls(): void {
    const busy = batchBusy();
    const rows = batchPage.rows;
    const count = rows.filter((row) => row.toPost).length;
    postAll.textContent = busy ? 'Posting…' : count > 0 ? `Post ${count} video${count === 1 ? '' : 's'}` : 'Post all';
    postAll.disabled = busy || count === 0;
    for (const input of [description, tags, exclusive, ...radios]) input.disabled = busy;
    for (const row of rows) row.lock(busy);
    lengths.hidden = !exclusive.checked;
    const run = batchRun();
    stop.hidden = cancelNow.hidden = !run;
    stop.textContent = run?.stopped ? 'Stopping after this one…' : 'Stop after this one';
    stop.disabled = run?.stopped === true;
    summary.textContent = batchSummary(rows);
    line.textContent = batchPage.line;
    overall.textContent = run ? run.overall() : '';
  }

  function showTip(): void {
    if (tip?.isConnected) return;
    tip = oneDriveTip(signal);
    list.prepend(tip);
  }

  async function redrawList(): Promise<void> {
    fill(list, batchPage.rows.map((row) => row.element));
    controls();
    const missing = await oneDriveMissing(batchPage.rows.map((row) => row.file.id));
    if (missing && !signal.aborted) showTip();
  }

  async function add(mode: 'folder' | 'files'): Promise<void> {
    if (batchBusy()) return;
    let picked: PickedFile[] | null;
    try {
      picked = await pickVideos(mode);
    } catch (error) {
      showToast(errorText(error), true);
      return;
    }
    if (!picked) return;
    if (signal.aborted) return picked.forEach((file) => forgetPicked(file.id));
    const fresh = newPicks(batchPage.rows.map((row) => row.file), picked);
    if (fresh.length === 0) return showToast(nothingNewText(picked.length > 0, mode));
    void readyVideoDecoder();
    // One at a time, in order: a folder of big videos would otherwise read them all at once.
    const verdicts: VideoCheck[] = [];
    for (const file of fresh) {
      verdicts.push(await checkVideo(file, videoInfo));
      if (signal.aborted) return fresh.forEach((each) => forgetPicked(each.id));
    }
    batchPage.rows.push(...fresh.map((file, index) => new BatchRow(file, verdicts[index]!)));
    await redrawList();
  }

  function clearList(): void {
    if (batchBusy()) return;
    for (const row of batchPage.rows) forgetPicked(row.file.id);
    batchPage.rows = [];
    batchPage.line = '';
    tip = null;
    void redrawList();
  }

  const watcher: BatchWatcher = { changed: controls, cloudTip: showTip };

  function postAllNow(): void {
    const rows = batchPage.rows.filter((row) => row.toPost);
    if (signal.aborted || batchBusy() || rows.length === 0) return;
    const shared = {
      description: description.value,
      tags: tags.value,
      exclusive: exclusive.checked,
      teaserSeconds: Number(radios.find((radio) => radio.checked)?.value ?? 5),
    };
    void runBatch(rows, shared, watcher);
    controls();
  }

  postAll.onclick = () => void gatePosting(postAllNow);
  stop.onclick = () => batchRun()?.stop();
  cancelNow.onclick = () => batchRun()?.cancelNow();
  exclusive.onchange = controls;
  list.addEventListener('change', controls);
  list.addEventListener('input', controls);

  fill(screen, el('div.batch',
    el('div.pagehead.row',
      el('button.iconbtn', { type: 'button', onclick: () => goBack(), 'aria-label': 'Back' }, '←'),
      el('h2.grow', 'Batch upload')),
    el('div.page.stack',
      el('p', INTRO),
      el('p.small.muted', ONEDRIVE_NOTE),
      el('div.row',
        el('button.btn.secondary', { type: 'button', onclick: () => void add('folder') }, 'Add folders'),
        el('button.btn.secondary', { type: 'button', onclick: () => void add('files') }, 'Add videos'),
        el('button.btn.secondary', { type: 'button', onclick: clearList }, 'Clear list')),
      el('div.small.muted', PICK_HINT),
      summary,
      list,
      el('label', 'For every video'),
      description,
      tags,
      el('label', exclusive, el('b.gold', ' Exclusive to QAV Network')),
      el('div.small.muted', 'Only real QAV accounts can watch the full clips; everyone else gets a short preview to share.'),
      lengths,
      el('div.row', postAll, stop, cancelNow),
      line,
      overall)));

  const running = batchRun();
  if (running) running.watcher = watcher;
  void redrawList();

  return () => {
    const run = batchRun();
    if (run) {
      // The video under way finishes; the rest wait for the user to come back.
      if (run.watcher === watcher) run.watcher = null;
      run.stop();
      return;
    }
    for (const row of batchPage.rows) forgetPicked(row.file.id);
    batchPage.rows = [];
    batchPage.line = '';
  };
}
