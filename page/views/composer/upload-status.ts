// The composer's upload belongs to the page, not to the view: it goes on when the user leaves the
// composer, a composer opened again shows it with its progress and its cancel, and its outcome is
// told wherever the user is. Progress is drawn a few times a second (paced-draw.ts), however often
// the native side reports it.
import { cancelUpload, type PickedFile } from '../../native/files';
import { NodeError } from '../../node/errors';
import type { Seed, UploadRecord } from '../../node/types';
import { UPLOAD_CANCELLED } from '../../node/upload';
import { app } from '../../state/app';
import type { ShareTargetId } from '../../social';
import { pacedDraw } from './paced-draw';
import type { ThumbnailMaker } from './thumbnail';

export interface Posted {
  result: Seed;
  attempts: number;
}

export type Outcome = Posted | { error: unknown };

/** What a shown composer hears of the upload. */
export interface UploadWatcher {
  progress(upload: ComposerUpload): void;
  /** The upload ended; return false to leave telling the user to the page (a toast). */
  done(outcome: Outcome, upload: ComposerUpload): boolean;
}

export interface UploadJob {
  /** The attached file; null for a text post. */
  file: PickedFile | null;
  /** Where the user chose to share the post once it is out. */
  targets: ShareTargetId[];
  thumbnail: ThumbnailMaker | null;
  record: (thumbnail: Uint8Array | null) => UploadRecord;
}

export class ComposerUpload {
  readonly id = crypto.randomUUID();
  readonly job: UploadJob;
  sent = 0;
  /** The bytes to send: the file's size until the transfer reports its own count. */
  total: number;
  stage: 'thumbnail' | 'uploading' = 'thumbnail';
  watcher: UploadWatcher | null = null;
  private readonly controller = new AbortController();
  private readonly draw = pacedDraw(() => this.watcher?.progress(this));

  constructor(job: UploadJob) {
    this.job = job;
    this.total = job.file?.size ?? 0;
  }

  get signal(): AbortSignal {
    return this.controller.signal;
  }

  get cancelled(): boolean {
    return this.controller.signal.aborted;
  }

  /** Stops the upload at whatever step it is: a step not yet begun never starts. */
  cancel(): void {
    this.controller.abort();
    cancelUpload(this.id);
  }

  /** When the bytes began to go (after the thumbnail), for the rate. */
  private uploadStarted = 0;

  /** Bytes a second since the upload began; 0 before any went. */
  get rate(): number {
    const seconds = (performance.now() - this.uploadStarted) / 1000;
    return this.stage === 'uploading' && seconds > 0 ? this.sent / seconds : 0;
  }

  get percent(): number {
    return this.total > 0 ? Math.floor((this.sent * 100) / this.total) : 0;
  }

  /** Seconds until the last byte at the rate so far; null while that is not known. */
  get secondsLeft(): number | null {
    return this.rate > 0 ? (this.total - this.sent) / this.rate : null;
  }

  report(sent: number, total: number): void {
    if (this.stage === 'thumbnail') this.uploadStarted = performance.now();
    this.sent = sent;
    if (total > 0) this.total = total;
    this.stage = 'uploading';
    this.draw.request();
  }

  finish(): void {
    this.draw.cancel();
  }
}

let current: ComposerUpload | null = null;

/** True while a composer upload runs, whichever view is shown. */
export function composerBusy(): boolean {
  return current !== null;
}

export function composerUpload(): ComposerUpload | null {
  return current;
}

function throwIfCancelled(upload: ComposerUpload): void {
  if (upload.cancelled) throw new NodeError(-1, UPLOAD_CANCELLED);
}

/** A thumbnail never stops a post: a picture the web view can't decode throws before any promise. */
async function makeThumbnail(job: UploadJob): Promise<Uint8Array | null> {
  try {
    return job.thumbnail ? await job.thumbnail() : null;
  } catch {
    return null;
  }
}

async function run(upload: ComposerUpload, job: UploadJob): Promise<Posted> {
  const thumbnail = await makeThumbnail(job);
  throwIfCancelled(upload);
  const record = job.record(thumbnail);
  upload.report(0, upload.total);
  return app().client.upload(record, (sent, total) => upload.report(sent, total), upload.id, upload.signal);
}

/**
 * Runs one composer upload to its end. The outcome goes to the watcher of the moment, or to
 * `tellAway` when no composer is shown (or the shown one leaves it to the page).
 */
export async function startComposerUpload(job: UploadJob, watcher: UploadWatcher | null,
  tellAway: (outcome: Outcome, upload: ComposerUpload) => void): Promise<void> {
  if (current) return;
  const upload = new ComposerUpload(job);
  upload.watcher = watcher;
  current = upload;
  let outcome: Outcome;
  try {
    outcome = await run(upload, job);
  } catch (error) {
    outcome = { error };
  }
  upload.finish();
  current = null;
  if (!upload.watcher?.done(outcome, upload)) tellAway(outcome, upload);
}
