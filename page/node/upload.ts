// Posting a seed: the native `upload_seed` command streams the file to the node; this drives it and
// retries what is worth retrying (no connection, 429, 5xx) twice, 2 s and then 6 s later.
import { Channel, invoke } from '../native/bridge';
import { LOGIN_FIRST_MESSAGE, NodeError, UNEXPECTED_MESSAGE, describeError, errorText } from './errors';
import type { Seed, UploadRecord } from './types';

export const UPLOAD_RETRY_DELAYS_MS = [2000, 6000] as const;

export interface UploadProgress {
  sent: number;
  total: number;
}

/** How uploads reach native code; tests give a fake. */
export interface NativeUploader {
  invoke<T>(command: string, args: Record<string, unknown>): Promise<T>;
  /** A progress channel that passes each message to the callback, in order. */
  channel(onmessage: (message: UploadProgress) => void): unknown;
}

export const shellUploader: NativeUploader = {
  invoke: (command, args) => invoke(command, args),
  channel: (onmessage) => new Channel<UploadProgress>(onmessage),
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

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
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
  const channel = native.channel((message) => onProgress(message.sent, message.total));
  try {
    return await native.invoke<UploadAnswer>('upload_seed', args(channel));
  } catch (error) {
    // The command itself failed: cancelled, the file unreadable... Not worth another try.
    throw new NodeError(-1, errorText(error));
  }
}

/** Uploads one seed; resolves with the new Seed and how many attempts it took. */
export async function uploadSeed(target: UploadTarget, native: NativeUploader, record: UploadRecord,
  onProgress: (sent: number, total: number) => void, uploadId: string): Promise<{ result: Seed; attempts: number }> {
  if (!target.token) throw new NodeError(401, LOGIN_FIRST_MESSAGE);
  const token = target.token;
  for (let tries = 1; ; tries += 1) {
    const answer = await attempt(native, (channel) => commandArgs(target, token, record, uploadId, channel), onProgress);
    const delay = UPLOAD_RETRY_DELAYS_MS[tries - 1];
    if (isRetryable(answer.status) && delay !== undefined) {
      await sleep(delay);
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
