// Posting a seed: the native `upload_seed` command streams the file to the node; this drives it and
// retries what is worth retrying (no connection, 429, 5xx) twice, 2 s and then 6 s later. A cancel
// stops the attempt under way (natively, through `cancel_upload`) and every later one.
import { Channel, hasShellBridge, invoke } from '../native/bridge';
import { LOGIN_FIRST_MESSAGE, NodeError, UNEXPECTED_MESSAGE, describeError, errorText } from './errors';
import type { Seed, UploadRecord } from './types';

export const UPLOAD_RETRY_DELAYS_MS = [2000, 6000] as const;
/** The native side's own words for a cancelled upload; a cancel between attempts says the same. */
export const UPLOAD_CANCELLED = 'Upload cancelled.';
const NEEDS_THE_APP = 'Posting needs the desktop app.';

export interface UploadProgress {
  sent: number;
  total: number;
}

/** A progress channel as it is passed to the command. */
export interface UploadChannel {
  /** Drops the callback; needed only when the command never saw the channel, which then never ends it. */
  release(): void;
}

/** How uploads reach native code; tests give a fake. */
export interface NativeUploader {
  invoke<T>(command: string, args: Record<string, unknown>): Promise<T>;
  /** A progress channel that passes each message to the callback, in order; throws outside the app. */
  channel(onmessage: (message: UploadProgress) => void): UploadChannel;
}

export const shellUploader: NativeUploader = {
  invoke: (command, args) => invoke(command, args),
  channel: (onmessage) => {
    if (!hasShellBridge()) throw new Error(NEEDS_THE_APP);
    return new Channel<UploadProgress>(onmessage);
  },
};

export interface UploadTarget {
  baseUrl: string;
  token: string;
  onUnauthorized: () => void;
}

interface UploadAnswer {
  status: number;
  body: string;
}

function isRetryable(status: number): boolean {
  return status === 0 || status === 429 || status >= 500;
}

function cancelled(): NodeError {
  return new NodeError(-1, UPLOAD_CANCELLED);
}

// Waits between attempts; a cancel ends the wait at once.
function pause(ms: number, signal: AbortSignal | undefined): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(cancelled());
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', stop);
      resolve();
    }, ms);
    const stop = () => {
      clearTimeout(timer);
      reject(cancelled());
    };
    signal?.addEventListener('abort', stop, { once: true });
  });
}

function parseBody(body: string): unknown {
  try {
    return JSON.parse(body) as unknown;
  } catch {
    return null;
  }
}

function commandArgs(target: UploadTarget, token: string, record: UploadRecord, uploadId: string, channel: unknown) {
  const teaser = record.exclusive && record.teaserSeconds !== undefined ? record.teaserSeconds : null;
  return {
    uploadId,
    baseUrl: target.baseUrl,
    token,
    fileId: record.fileId ?? null,
    text: record.text ?? null,
    title: record.title,
    description: record.description,
    tags: record.tags,
    exclusive: record.exclusive,
    teaserSeconds: teaser,
    thumbnail: record.thumbnail ? Array.from(record.thumbnail) : null,
    onProgress: channel,
  };
}

function asSeed(parsed: unknown): Seed | null {
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return null;
  const seed = parsed as Seed;
  if (!seed.description && typeof seed.desc === 'string' && seed.desc) seed.description = seed.desc;
  return seed;
}

async function attempt(native: NativeUploader, args: (channel: unknown) => Record<string, unknown>,
  onProgress: (sent: number, total: number) => void): Promise<UploadAnswer> {
  let channel: UploadChannel | null = null;
  try {
    channel = native.channel((message) => onProgress(message.sent, message.total));
    return await native.invoke<UploadAnswer>('upload_seed', args(channel));
  } catch (error) {
    // A call refused before it reached the command leaves a channel nobody will end; one the
    // command saw has ended already, so releasing it again is harmless.
    channel?.release();
    // The command itself failed: cancelled, the file unreadable... Not worth another try.
    throw new NodeError(-1, errorText(error));
  }
}

// A cancel sent while the command was starting may reach the native side before the attempt has
// registered its id, and is then lost there. A progress report proves the id is registered, so the
// first one after a cancel says the cancel again.
function repeatLostCancel(onProgress: (sent: number, total: number) => void, signal: AbortSignal | undefined,
  cancelNatively: () => void): (sent: number, total: number) => void {
  let repeated = false;
  return (sent, total) => {
    if (signal?.aborted && !repeated) {
      repeated = true;
      cancelNatively();
    }
    onProgress(sent, total);
  };
}

/**
 * Uploads one seed; resolves with the new Seed and how many attempts it took. Aborting the signal
 * cancels: the attempt under way natively, a wait between attempts at once.
 */
export async function uploadSeed(target: UploadTarget, native: NativeUploader, record: UploadRecord,
  onProgress: (sent: number, total: number) => void, uploadId: string,
  signal?: AbortSignal): Promise<{ result: Seed; attempts: number }> {
  if (!target.token) throw new NodeError(401, LOGIN_FIRST_MESSAGE);
  const token = target.token;
  const cancelNatively = () => void native.invoke('cancel_upload', { uploadId }).catch(() => {});
  signal?.addEventListener('abort', cancelNatively, { once: true });
  try {
    return await attempts(target, native, token, record, onProgress, uploadId, signal, cancelNatively);
  } finally {
    signal?.removeEventListener('abort', cancelNatively);
  }
}

async function attempts(target: UploadTarget, native: NativeUploader, token: string, record: UploadRecord,
  onProgress: (sent: number, total: number) => void, uploadId: string,
  signal: AbortSignal | undefined, cancelNatively: () => void): Promise<{ result: Seed; attempts: number }> {
  for (let tries = 1; ; tries += 1) {
    if (signal?.aborted) throw cancelled();
    const answer = await attempt(native, (channel) => commandArgs(target, token, record, uploadId, channel),
      repeatLostCancel(onProgress, signal, cancelNatively));

    const delay = UPLOAD_RETRY_DELAYS_MS[tries - 1];
    if (isRetryable(answer.status) && delay !== undefined) {
      await pause(delay, signal);
      continue;
    }
    const parsed = parseBody(answer.body);
    if (answer.status >= 200 && answer.status <= 299) {
      const seed = asSeed(parsed);
      if (seed) return { result: seed, attempts: tries };
      throw new NodeError(answer.status, UNEXPECTED_MESSAGE, answer.body);
    }
    if (answer.status === 401 && token === target.token) target.onUnauthorized();
    if (answer.status === 413) throw new NodeError(413, 'The file is too big for the node.', answer.body);
    throw new NodeError(answer.status, describeError(answer.status, parsed), answer.body);
  }
}
