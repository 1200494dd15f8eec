// A batch run: the videos posted one after the other, each as its own seed. The run and its list
// belong to the page, so a batch page opened during a run shows it; leaving the page asks the run to
// stop after the video under way.
import { cancelUpload, makeAvailable, oneDriveMissing, videoInfo } from '../../native/files';
import { NodeError, errorText } from '../../node/errors';
import type { Seed } from '../../node/types';
import { UPLOAD_CANCELLED } from '../../node/upload';
import { promptPhoneVerification } from '../../shell/posting-gate';
import { app } from '../../state/app';
import { collectEarnings } from '../../state/earnings';
import { coinBurst } from '../../ui/burst';
import { formatBytes } from '../../ui/format';
import type { BatchRow } from './batch-row';
import { pacedDraw, type PacedDraw } from './paced-draw';
import { batchTitle, checkVideo, isCancelMessage, isCloudError } from './rules';
import { batchThumbnail } from './thumbnail';

export interface BatchShared {
  description: string;
  tags: string;
  exclusive: boolean;
  teaserSeconds: number;
}

/** What the shown batch page hears of the run. */
export interface BatchWatcher {
  /** The run moved on: redraw the controls and the progress lines. */
  changed(): void;
  /** A failure that OneDrive's advice may help with, while OneDrive isn't running. */
  cloudTip(): void;
}

/**
 * The batch page's list and its progress line; kept while a run goes on, so a page opened again
 * shows them.
 */
export const batchPage: { rows: BatchRow[]; line: string } = { rows: [], line: '' };

/** "1 min 05 s", "42 s". */
export function shortDuration(seconds: number): string {
  const whole = Math.max(0, Math.round(seconds));
  const minutes = Math.floor(whole / 60);
  return minutes > 0 ? `${minutes} min ${String(whole % 60).padStart(2, '0')} s` : `${whole} s`;
}

export class BatchRun {
  readonly rows: BatchRow[];
  watcher: BatchWatcher | null = null;
  stopped = false;
  uploadId = '';
  posted = 0;
  failed = 0;
  bonus = 0;
  private controller = new AbortController();
  // Thumbnails are made one row ahead, while the row before uploads; only "Cancel now" stops them.
  private readonly thumbnails = new Map<BatchRow, Promise<Uint8Array | null>>();
  private readonly making = new AbortController();
  private readonly totalBytes: number;
  private doneBytes = 0;
  private sentNow = 0;
  private finished = 0;
  private readonly started = performance.now();
  readonly draw: PacedDraw;

  constructor(rows: BatchRow[]) {
    this.rows = rows;
    this.totalBytes = rows.reduce((sum, row) => sum + row.file.size, 0);
    // Every change the run makes on the screen, the rows' and the progress lines', is drawn
    // together a few times a second.
    this.draw = pacedDraw(() => {
      for (const row of this.rows) row.paint();
      this.watcher?.changed();
    });
    for (const row of rows) row.painter = () => this.draw.request();
  }

  /** The run is over: what is left to draw is drawn now, and rows change at once again. */
  end(): void {
    this.draw.cancel();
    for (const row of this.rows) {
      row.painter = null;
      row.paint();
    }
  }

  get signal(): AbortSignal {
    return this.controller.signal;
  }

  /** "Stop after this one". */
  stop(): void {
    this.stopped = true;
    this.watcher?.changed();
  }

  /** "Cancel now": stops the fetch or upload under way, and every step not yet begun. */
  cancelNow(): void {
    this.stop();
    this.controller.abort();
    this.making.abort();
    cancelUpload(this.uploadId);
  }

  begin(): void {
    this.uploadId = crypto.randomUUID();
    this.controller = new AbortController();
    this.sentNow = 0;
  }

  /** The row's thumbnail, made now or already under way; the run holds it no longer. */
  takeThumbnail(row: BatchRow): Promise<Uint8Array | null> {
    const made = this.thumbnails.get(row) ?? batchThumbnail(row.file, this.making.signal);
    this.thumbnails.delete(row);
    return made;
  }

  /** Starts the thumbnail of the row after this one, unless it has to come from OneDrive first. */
  makeNextThumbnail(row: BatchRow): void {
    const next = this.rows[this.rows.indexOf(row) + 1];
    if (!next || next.file.online_only || this.stopped || this.thumbnails.has(next)) return;
    this.thumbnails.set(next, batchThumbnail(next.file, this.making.signal));
  }

  sent(bytes: number): void {
    this.sentNow = bytes;
    this.draw.request();
  }

  rowDone(row: BatchRow): void {
    this.finished += 1;
    this.doneBytes += row.file.size;
    this.sentNow = 0;
  }

  /** Bytes sent of the whole run and the rate so far (bytes a second; 0 before any went). */
  private progress(): { sent: number; rate: number } {
    const sent = this.doneBytes + this.sentNow;
    const seconds = (performance.now() - this.started) / 1000;
    return { sent, rate: seconds > 0 ? sent / seconds : 0 };
  }

  get percent(): number {
    return this.totalBytes > 0 ? Math.floor((this.progress().sent * 100) / this.totalBytes) : 0;
  }

  /** Seconds until the whole run is sent at the rate so far; null while that is not known. */
  get secondsLeft(): number | null {
    const { sent, rate } = this.progress();
    return rate > 0 ? (this.totalBytes - sent) / rate : null;
  }

  /** Files done, bytes sent of the whole, the rate and the time left. */
  overall(): string {
    const { sent, rate } = this.progress();
    const head = `${this.finished} of ${this.rows.length} done · ${formatBytes(sent)} of ${formatBytes(this.totalBytes)}`;
    const left = this.secondsLeft;
    if (left === null) return head;
    return `${head} · ${formatBytes(rate)}/s · about ${shortDuration(left)} left`;
  }

  summary(): string {
    const failed = this.failed > 0 ? `, ${this.failed} failed` : '';
    const retry = this.failed > 0 ? ' Press Post again to retry the ones that failed.' : '';
    return `${this.posted} posted${failed}${this.stopped ? ' (stopped)' : ''}.${retry}`;
  }
}

let current: BatchRun | null = null;

/** True while a batch run goes on, whichever view is shown. */
export function batchBusy(): boolean {
  return current !== null;
}

export function batchRun(): BatchRun | null {
  return current;
}

function throwIfCancelled(run: BatchRun): void {
  if (run.signal.aborted) throw new NodeError(-1, UPLOAD_CANCELLED);
}

// A video that its check, once it was on disk, found the node would refuse.
class FailedCheck extends Error {}

// Fetches an online-only video, then checks it as a local one.
async function fetchFromOneDrive(run: BatchRun, row: BatchRow): Promise<void> {
  row.show('Downloading from OneDrive…');
  const fetched = rowProgress(row, 'Downloading from OneDrive:');
  await makeAvailable(row.file.id, run.uploadId, ({ sent, total }) => fetched(sent, total));
  row.file = { ...row.file, online_only: false };
  throwIfCancelled(run);
  const verdict = await checkVideo(row.file, videoInfo);
  if (!verdict.ok) throw new FailedCheck(verdict.note);
}

// Each step of a row is measured (User Timing, "batch {step}"): how long the run waited on it.
async function timed<T>(step: string, work: Promise<T>): Promise<T> {
  const start = performance.now();
  try {
    return await work;
  } finally {
    performance.measure(`batch ${step}`, { start });
  }
}

async function postRow(run: BatchRun, row: BatchRow, shared: BatchShared): Promise<Seed> {
  row.state = 'uploading';
  if (row.file.online_only) await timed('download', fetchFromOneDrive(run, row));
  throwIfCancelled(run);
  row.show('Making the thumbnail…');
  const thumbnail = await timed('thumbnail', run.takeThumbnail(row));
  throwIfCancelled(run);
  run.makeNextThumbnail(row);
  const record = {
    fileId: row.file.id,
    title: row.title.value.trim() || batchTitle(row.file.name),
    description: shared.description.trim(),
    tags: shared.tags.trim(),
    exclusive: shared.exclusive,
    teaserSeconds: shared.exclusive ? shared.teaserSeconds : undefined,
    thumbnail: thumbnail ?? undefined,
  };
  const uploaded = rowProgress(row, 'Uploading');
  const onProgress = (sent: number, total: number) => {
    uploaded(sent, total);
    run.sent(sent);
  };
  const { result } = await timed('upload', app().client.upload(record, onProgress, run.uploadId, run.signal));
  return result;
}

// A row's bar and status line follow progress that comes every 256 KiB; the run's paced draw shows
// the latest a few times a second.
function rowProgress(row: BatchRow, label: string): (sent: number, total: number) => void {
  return (sent, total) => {
    row.bytes(sent, total);
    row.show(`${label} ${formatBytes(sent)} of ${formatBytes(total)}`);
  };
}

async function settleRow(run: BatchRun, row: BatchRow, shared: BatchShared): Promise<void> {
  try {
    const seed = await postRow(run, row, shared);
    run.posted += 1;
    run.bonus += seed.first_post_bonus ?? 0;
    row.posted(seed);
  } catch (error) {
    if (error instanceof FailedCheck) {
      // As a video judged too big when it was added: left out, not retried by the next Post.
      row.skip(error.message);
      return;
    }
    const message = errorText(error);
    run.failed += 1;
    row.state = isCancelMessage(message) ? 'cancelled' : 'failed';
    row.show(message, row.state === 'cancelled' ? 'muted' : 'danger');
    if (error instanceof NodeError && error.status === 403 && /phone/i.test(message)) {
      run.stop();
      void promptPhoneVerification(message);
    }
  }
}

async function finish(run: BatchRun): Promise<void> {
  const cloudFailure = run.rows.some((row) => row.state === 'failed' && isCloudError(row.statusText));
  if (cloudFailure && (await oneDriveMissing(batchPage.rows.map((row) => row.file.id)))) run.watcher?.cloudTip();
  if (run.bonus > 0) {
    coinBurst(run.bonus, 'First post bonus!');
    void collectEarnings(app().state).catch(() => {});
  }
}

/** Posts the rows in order, one at a time; the watcher follows the run. */
export async function runBatch(rows: BatchRow[], shared: BatchShared, watcher: BatchWatcher | null): Promise<void> {
  if (current || rows.length === 0) return;
  const run = new BatchRun(rows);
  run.watcher = watcher;
  current = run;
  try {
    for (const [index, row] of rows.entries()) {
      if (run.stopped) {
        row.state = 'cancelled';
        row.show('Not posted (stopped)');
        continue;
      }
      batchPage.line = `Posting ${index + 1} of ${rows.length}…`;
      row.barShown(true);
      row.bytes(0, 0);
      run.begin();
      run.draw.request();
      await settleRow(run, row, shared);
      row.barShown(false);
      run.rowDone(row);
    }
  } finally {
    run.end();
    current = null;
    // The closing line shows with the rows' last state, before the OneDrive check below waits.
    batchPage.line = run.summary();
    run.watcher?.changed();
  }
  await finish(run);
  run.watcher?.changed();
}
