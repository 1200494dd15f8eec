// Model files recently downloaded, so that scrolling back to a card does not fetch its model again.
// It holds bytes, not parsed scenes: a parsed scene belongs to one view and its WebGL context.
import { fetchBytes } from '../node/fetch-bytes';
import { BUDGET } from './budget';

export type Download = (url: string, signal: AbortSignal) => Promise<Uint8Array>;

interface InFlight {
  promise: Promise<Uint8Array>;
  controller: AbortController;
  waiters: number;
}

const fetchModel: Download = (url, signal) => fetchBytes(url, { signal, maxBytes: BUDGET.bytes });

// Settles with the promise, or rejects with the signal's reason as soon as it is aborted.
function untilAborted<T>(promise: Promise<T>, signal: AbortSignal): Promise<T> {
  return new Promise((resolve, reject) => {
    const onAbort = () => reject(signal.reason);
    signal.addEventListener('abort', onAbort, { once: true });
    promise.then(resolve, reject).finally(() => signal.removeEventListener('abort', onAbort));
  });
}

export class ModelCache {
  private readonly entries = new Map<string, Uint8Array>();
  private readonly inFlight = new Map<string, InFlight>();

  constructor(
    private readonly download: Download = fetchModel,
    readonly capacity = 3,
  ) {}

  /**
   * The bytes at a URL: from the cache (which makes them the most recent), else downloaded once
   * however many views ask at the same time. A caller's abort ends only its own wait; the download
   * stops when nobody waits for it any more. Failures are not kept.
   */
  async get(url: string, signal: AbortSignal): Promise<Uint8Array> {
    signal.throwIfAborted();
    const hit = this.entries.get(url);
    if (hit) {
      this.entries.delete(url);
      this.entries.set(url, hit);
      return hit;
    }
    const flight = this.inFlight.get(url) ?? this.start(url);
    flight.waiters += 1;
    try {
      return await untilAborted(flight.promise, signal);
    } finally {
      flight.waiters -= 1;
      if (flight.waiters === 0 && this.inFlight.get(url) === flight) {
        this.inFlight.delete(url);
        flight.controller.abort(signal.reason);
      }
    }
  }

  /** The cached URLs, least recently used first. */
  urls(): string[] {
    return [...this.entries.keys()];
  }

  private start(url: string): InFlight {
    const controller = new AbortController();
    const promise = this.download(url, controller.signal).then((bytes) => {
      this.store(url, bytes);
      return bytes;
    });
    const flight: InFlight = { promise, controller, waiters: 0 };
    void promise.catch(() => {}).finally(() => {
      if (this.inFlight.get(url) === flight) this.inFlight.delete(url);
    });
    this.inFlight.set(url, flight);
    return flight;
  }

  private store(url: string, bytes: Uint8Array): void {
    this.entries.delete(url);
    this.entries.set(url, bytes);
    while (this.entries.size > this.capacity) {
      const oldest = this.entries.keys().next().value as string;
      this.entries.delete(oldest);
    }
  }
}

/** The one cache of the page's views. */
export const modelCache = new ModelCache();
