// Model views for hosts that may scroll past by the dozen (feed cards): a host's view is made when
// it comes within 300 px of the screen, at most four live at once, and a view that stayed away for
// 1.5 s is disposed, the card falling back to its thumbnail. A model that failed is not tried
// again until the screen is left: a card drawn again (after a like) gets the failure at once.

/** What the pool needs of a view. */
export interface PoolView {
  load(url: string): Promise<unknown>;
  dispose(): void;
}

export type MakeView = (host: HTMLElement, onStatus: (status: string) => void) => PoolView;

/** The part of an IntersectionObserver the pool uses (a test drives it by hand). */
export interface Watcher {
  observe(target: Element): void;
  unobserve(target: Element): void;
}

export type MakeWatcher = (onChange: (entries: ReadonlyArray<{ target: Element; isIntersecting: boolean }>) => void) => Watcher;

interface Entry {
  host: HTMLElement;
  url: string;
  view: PoolView | null;
  leaveTimer: ReturnType<typeof setTimeout> | undefined;
  note: HTMLElement;
  failed: boolean;
}

export const MAX_LIVE = 4;
export const LEAVE_MS = 1500;
export const NEAR_MARGIN = '300px 0px 300px 0px';

const defaultWatcher: MakeWatcher = (onChange) => new IntersectionObserver(onChange, { rootMargin: NEAR_MARGIN });

function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === 'AbortError';
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

// The host's own picture and placeholder, hidden while the model shows in their place.
function placeholders(host: HTMLElement): Element[] {
  return [...host.children].filter((child) => child.tagName === 'IMG' || child.classList.contains('empty'));
}

export class LazyPool {
  /** Registration order is the eviction order. */
  private readonly entries = new Map<HTMLElement, Entry>();
  /** Model addresses that failed, with what went wrong; forgotten when a sweep finds the screen left. */
  private readonly failures = new Map<string, string>();
  private watcher: Watcher | null = null;

  constructor(
    private readonly makeView: MakeView,
    private readonly makeWatcher: MakeWatcher = defaultWatcher,
  ) {}

  /** Registers the host; returns the function that forgets it and disposes its view. */
  attach(host: HTMLElement, url: string, note: HTMLElement): () => void {
    this.detach(host);
    const failure = this.failures.get(url);
    const entry: Entry = { host, url, view: null, leaveTimer: undefined, note, failed: failure !== undefined };
    if (failure !== undefined) note.textContent = failure;
    this.entries.set(host, entry);
    this.watch().observe(host);
    return () => {
      if (this.entries.get(host) === entry) this.detach(host);
    };
  }

  /** Forgets every host that is no longer in the document, and which models failed. */
  sweep(): void {
    this.failures.clear();
    for (const host of [...this.entries.keys()]) if (!host.isConnected) this.detach(host);
  }

  /** How many views are live now. */
  get liveCount(): number {
    return [...this.entries.values()].filter((entry) => entry.view !== null).length;
  }

  private watch(): Watcher {
    this.watcher ??= this.makeWatcher((changes) => {
      for (const change of changes) this.onVisibility(change.target as HTMLElement, change.isIntersecting);
    });
    return this.watcher;
  }

  private detach(host: HTMLElement): void {
    const entry = this.entries.get(host);
    if (!entry) return;
    this.watcher?.unobserve(host);
    this.stop(entry);
    this.entries.delete(host);
  }

  private onVisibility(host: HTMLElement, near: boolean): void {
    const entry = this.entries.get(host);
    if (!entry) return;
    if (near) {
      clearTimeout(entry.leaveTimer);
      entry.leaveTimer = undefined;
      if (!entry.view && !entry.failed) this.start(entry);
    } else if (entry.view) {
      clearTimeout(entry.leaveTimer);
      entry.leaveTimer = setTimeout(() => this.stop(entry), LEAVE_MS);
    }
  }

  private start(entry: Entry): void {
    const live = [...this.entries.values()].filter((other) => other.view !== null);
    if (live.length >= MAX_LIVE && live[0]) this.stop(live[0]);
    let view: PoolView | null = null;
    view = this.makeView(entry.host, (status) => {
      if (view === null || entry.view === view) entry.note.textContent = status;
    });
    const made = view;
    entry.view = made;
    entry.host.classList.add('live');
    made.load(entry.url).then(
      () => {
        // A view stopped while it parsed resolves too: only the entry's current view may hide the thumbnail.
        if (entry.view !== made) return;
        for (const child of placeholders(entry.host)) child.classList.add('hidden');
      },
      (error: unknown) => {
        if (entry.view !== made || isAbort(error)) return;
        entry.failed = true;
        this.stop(entry);
        entry.note.textContent = messageOf(error);
        this.failures.set(entry.url, entry.note.textContent);
      },
    );
  }

  private stop(entry: Entry): void {
    clearTimeout(entry.leaveTimer);
    entry.leaveTimer = undefined;
    const view = entry.view;
    entry.view = null;
    view?.dispose();
    // "Loading 3D…" would stay over the thumbnail of a view stopped while it loaded.
    if (!entry.failed) entry.note.textContent = '';
    entry.host.classList.remove('live');
    for (const child of placeholders(entry.host)) child.classList.remove('hidden');
  }
}
