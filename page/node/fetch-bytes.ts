// Downloads a whole file into memory (3D models for the viewer), refusing files above a size limit
// before or while reading them.
import { NodeError, UNREACHABLE_MESSAGE, errorText } from './errors';
import { httpFetch } from './http';
import type { FetchFunction } from './request';

export interface FetchBytesOptions {
  signal?: AbortSignal;
  maxBytes?: number;
}

const MIB = 1_048_576;

function statusMessage(status: number): string {
  return status === 403 ? 'This is exclusive to the QAV Network.' : `Download failed (HTTP ${status}).`;
}

async function readLimited(response: Response, maxBytes: number | undefined): Promise<Uint8Array> {
  if (!response.body) return new Uint8Array(0);
  const reader = response.body.getReader();
  const parts: Uint8Array[] = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    length += value.byteLength;
    if (maxBytes !== undefined && length > maxBytes) {
      // Stop at once rather than holding a file we will refuse anyway.
      void reader.cancel().catch(() => {});
      throw new Error('This file is too big to open here.');
    }
    parts.push(value);
  }
  const bytes = new Uint8Array(length);
  let offset = 0;
  for (const part of parts) {
    bytes.set(part, offset);
    offset += part.byteLength;
  }
  return bytes;
}

/** The bytes at a URL; see the top of this file. */
export async function fetchBytes(url: string, options: FetchBytesOptions = {}, fetch: FetchFunction = httpFetch): Promise<Uint8Array> {
  const { signal, maxBytes } = options;
  let response: Response;
  try {
    response = await fetch(url, signal ? { signal } : {});
  } catch (error) {
    if (signal?.aborted) throw error;
    throw new NodeError(0, UNREACHABLE_MESSAGE, errorText(error));
  }
  if (response.status < 200 || response.status > 299) {
    void response.body?.cancel().catch(() => {});
    throw new NodeError(response.status, statusMessage(response.status));
  }
  const declared = Number(response.headers.get('Content-Length') ?? NaN);
  if (maxBytes !== undefined && Number.isFinite(declared) && declared > maxBytes) {
    void response.body?.cancel().catch(() => {});
    // Rounded up, so a file just over the limit never reads as the limit itself.
    throw new Error(`This file is ${Math.ceil(declared / MIB)} MB; the limit is ${Math.round(maxBytes / MIB)} MB.`);
  }
  return readLimited(response, maxBytes);
}
