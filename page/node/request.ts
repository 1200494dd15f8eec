// The node's base address, the login, and how one request is built, sent and turned into either
// its parsed body or a NodeError worded for the user.
import { DEFAULT_NODE_URL, REQUEST_TIMEOUT_MS } from './config';
import { LOGIN_FIRST_MESSAGE, NodeError, UNEXPECTED_MESSAGE, UNREACHABLE_MESSAGE, describeError, errorText } from './errors';
import { httpFetch } from './http';
import { noteReachable } from './reachability';

export type AuthMode = 'none' | 'optional' | 'required';
export type HttpMethod = 'GET' | 'POST' | 'DELETE';
export type FetchFunction = (url: string, init: RequestInit) => Promise<Response>;
type Fields = Record<string, string | number | boolean | undefined>;

export interface RequestOptions {
  auth?: AuthMode;
  query?: Fields;
  form?: Fields;
  json?: unknown;
  multipart?: FormData;
  signal?: AbortSignal;
  /** The request carries a password typed for this operation: a wrong one must not end the login. */
  passwordCheck?: boolean;
}

const FORM_TYPE = 'application/x-www-form-urlencoded';
const WRONG_PASSWORD = /invalid credentials|wrong password/i;

function encodePairs(fields: Fields, keepEmpty: boolean): string {
  return Object.entries(fields)
    .filter(([, value]) => value !== undefined && (keepEmpty || value !== ''))
    .map(([name, value]) => `${encodeURIComponent(name)}=${encodeURIComponent(String(value))}`)
    .join('&');
}

function requestBody(method: HttpMethod, options: RequestOptions): { body?: BodyInit; type?: string } {
  if (options.multipart) return { body: options.multipart };
  if (options.json !== undefined) return { body: JSON.stringify(options.json), type: 'application/json' };
  if (options.form) return { body: encodePairs(options.form, true), type: FORM_TYPE };
  if (method === 'POST') return { body: '', type: FORM_TYPE };
  return {};
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

function isAbortedBy(signal: AbortSignal | undefined): boolean {
  return signal?.aborted === true;
}

export class NodeConnection {
  /** The node's address without a trailing slash. */
  baseUrl = DEFAULT_NODE_URL;
  /** The bearer token; empty while logged out. */
  token = '';
  username = '';
  /** Called when the node rejects the login; the state object ends the session there. */
  onUnauthorized: () => void = () => {};

  protected readonly fetch: FetchFunction;

  constructor(fetch: FetchFunction = httpFetch) {
    this.fetch = fetch;
  }

  /** Sends one request; resolves with the parsed JSON body (null when empty), rejects with NodeError. */
  async request<T = unknown>(method: HttpMethod, path: string, options: RequestOptions = {}): Promise<T> {
    const auth = options.auth ?? 'none';
    if (auth === 'required' && !this.token) throw new NodeError(401, LOGIN_FIRST_MESSAGE);
    const token = auth === 'none' ? '' : this.token;
    const query = options.query ? encodePairs(options.query, false) : '';
    const url = this.baseUrl + path + (query ? `?${query}` : '');
    const headers: Record<string, string> = { Accept: 'application/json' };
    if (token) headers.Authorization = `Bearer ${token}`;
    const { body, type } = requestBody(method, options);
    if (type) headers['Content-Type'] = type;
    const timeout = new AbortController();
    const timer = setTimeout(() => timeout.abort(new DOMException('The request timed out.', 'TimeoutError')), REQUEST_TIMEOUT_MS);
    const signal = options.signal ? AbortSignal.any([timeout.signal, options.signal]) : timeout.signal;

    let status: number;
    let text: string;
    try {
      const response = await this.fetch(url, { method, headers, body, signal });
      status = response.status;
      text = await response.text();
      noteReachable(true);
    } catch (error) {
      if (isAbortedBy(options.signal)) throw error;
      // A slow answer is not a node gone: only a failed connection counts as unreachable.
      if (!timeout.signal.aborted) noteReachable(false);
      throw new NodeError(0, UNREACHABLE_MESSAGE, errorText(error));
    } finally {
      clearTimeout(timer);
    }
    return this.answer<T>(status, text, token, options.passwordCheck === true);
  }

  // Turns a received answer into the caller's value or the right NodeError.
  private answer<T>(status: number, text: string, token: string, passwordCheck: boolean): T {
    const parsed = text === '' ? null : parseJson(text);
    if (status < 200 || status > 299) {
      const message = describeError(status, parsed);
      if (status === 401 && token) {
        if (passwordCheck && WRONG_PASSWORD.test(message)) throw new NodeError(401, 'Wrong password.', message);
        // Only the login this request carried is over; a newer one (after a re-login) stays.
        if (token === this.token) this.onUnauthorized();
      }
      throw new NodeError(status, message);
    }
    if (text !== '' && parsed === null && text.trim() !== 'null') throw new NodeError(status, UNEXPECTED_MESSAGE);
    return parsed as T;
  }

  /** A URL the web view can load: absolute URLs unchanged, node paths on the current node. */
  media(path: string | null | undefined): string {
    if (!path) return '';
    if (/^https?:\/\//i.test(path)) return path;
    return this.baseUrl + (path.startsWith('/') ? path : `/${path}`);
  }
}
