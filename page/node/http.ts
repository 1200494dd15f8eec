// fetch for node requests. Inside the desktop shell the request is performed natively by the shell's
// HTTP proxy (so the node needs no cross-origin rules); outside it this is the browser's own fetch.
// Either way the caller gets a real Response and may abort through init.signal.
import { invoke } from '../native/bridge';
import { errorText } from './errors';
import { IN_SHELL } from '../native/flags';
import { multipartBody } from './multipart';

interface ProxyHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
}

// Statuses whose responses can never carry a body; Response refuses one for them.
const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The operation was aborted.', 'AbortError');
}

function toBase64(bytes: Uint8Array): string {
  let binary = '';
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) binary += String.fromCharCode(...bytes.subarray(i, i + step));
  return btoa(binary);
}

// The proxy takes a text body as is and any other body (form data, bytes) as base64. Form data is
// written out here (see multipart.ts); the Request object serialises other bodies.
async function proxyArguments(url: string, init: RequestInit): Promise<Record<string, unknown>> {
  const { signal: _signal, ...rest } = init;
  const form = init.body instanceof FormData ? await multipartBody(init.body) : null;
  if (form) delete rest.body;
  const request = new Request(url, rest);
  if (form) request.headers.set('Content-Type', form.type);
  const headers = [...request.headers.entries()];
  let body: string | null = null;
  let bodyBase64: string | null = null;
  if (typeof init.body === 'string') body = init.body;
  else if (form) bodyBase64 = toBase64(form.bytes);
  else if (init.body != null) bodyBase64 = toBase64(new Uint8Array(await request.arrayBuffer()));
  return { method: request.method, url: request.url, headers, body, bodyBase64 };
}

// Resolves with the work's result, or rejects with the signal's reason as soon as it aborts.
function untilAborted<T>(work: Promise<T>, signal: AbortSignal | null | undefined, onAbort: () => void): Promise<T> {
  if (!signal) return work;
  return new Promise<T>((resolve, reject) => {
    const abort = () => {
      onAbort();
      reject(abortReason(signal));
    };
    if (signal.aborted) return abort();
    signal.addEventListener('abort', abort, { once: true });
    work.then(resolve, reject).finally(() => signal.removeEventListener('abort', abort));
  });
}

function bodyStream(rid: number, signal: AbortSignal | null | undefined): ReadableStream<Uint8Array> {
  let finished = false;
  const cancel = () => {
    if (!finished) void invoke('plugin:http|fetch_cancel_body', { rid }).catch(() => {});
    finished = true;
  };
  return new ReadableStream<Uint8Array>({
    async pull(controller) {
      try {
        const part = await untilAborted(invoke<ArrayBuffer>('plugin:http|fetch_read_body', { rid }), signal, cancel);
        if (part.byteLength === 0) {
          finished = true;
          controller.close();
        } else controller.enqueue(new Uint8Array(part));
      } catch (error) {
        finished = true;
        controller.error(signal?.aborted ? abortReason(signal) : new TypeError(errorText(error)));
      }
    },
    cancel,
  });
}

function toResponse(rid: number, head: ProxyHead, signal: AbortSignal | null | undefined): Response {
  const headers = new Headers();
  for (const [name, value] of head.headers) {
    try {
      headers.append(name, value);
    } catch {
      // A header the browser would not accept either is left out.
    }
  }
  const hasBody = !NULL_BODY_STATUSES.has(head.status);
  if (!hasBody) void invoke('plugin:http|fetch_cancel_body', { rid }).catch(() => {});
  const response = new Response(hasBody ? bodyStream(rid, signal) : null, {
    status: head.status,
    statusText: head.statusText,
    headers,
  });
  Object.defineProperty(response, 'url', { value: head.url });
  return response;
}

async function shellFetch(url: string, init: RequestInit): Promise<Response> {
  const signal = init.signal;
  if (signal?.aborted) throw abortReason(signal);
  const args = await proxyArguments(url, init);
  const rid = await invoke<number>('plugin:http|fetch', args);
  const cancel = () => void invoke('plugin:http|fetch_cancel', { rid }).catch(() => {});
  try {
    const head = await untilAborted(invoke<ProxyHead>('plugin:http|fetch_send', { rid }), signal, cancel);
    return toResponse(rid, head, signal);
  } catch (error) {
    if (signal?.aborted) throw abortReason(signal);
    // Transport failures reject like the browser's fetch does: a TypeError with the reason.
    throw new TypeError(errorText(error));
  }
}

/** fetch for node requests and downloads; see the top of this file. */
export function httpFetch(url: string, init: RequestInit = {}): Promise<Response> {
  if (IN_SHELL) return shellFetch(url, init);
  return globalThis.fetch(url, init);
}
