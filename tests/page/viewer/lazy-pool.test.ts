// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LEAVE_MS, LazyPool, type PoolView } from '../../../page/viewer/lazy-pool';

interface FakeView extends PoolView {
  host: HTMLElement;
  url: string;
  disposed: boolean;
  status: (text: string) => void;
  settle: { resolve(): void; reject(error: unknown): void };
}

// A pool over fake views whose loads settle when the test says, and a watcher driven by hand.
function setUp() {
  const views: FakeView[] = [];
  let report: (changes: { target: Element; isIntersecting: boolean }[]) => void = () => {};
  const pool = new LazyPool(
    (host, status) => {
      const view = { host, status, disposed: false } as FakeView;
      view.load = (url) => {
        view.url = url;
        return new Promise<void>((resolve, reject) => {
          view.settle = { resolve, reject };
        });
      };
      view.dispose = () => {
        view.disposed = true;
      };
      views.push(view);
      return view;
    },
    (onChange) => {
      report = onChange;
      return { observe() {}, unobserve() {} };
    },
  );
  const near = (host: HTMLElement, isIntersecting = true) => report([{ target: host, isIntersecting }]);
  return { pool, views, near };
}

// A card's model host: its thumbnail, a placeholder and the caption under it.
function card() {
  const host = document.createElement('div');
  host.append(document.createElement('img'), Object.assign(document.createElement('div'), { className: 'empty' }));
  const note = document.createElement('p');
  document.body.append(host, note);
  return { host, note, thumb: host.querySelector('img')! };
}

// Lets the loads' promise handlers run (timers are fake here).
async function settled() {
  for (let turn = 0; turn < 5; turn += 1) await Promise.resolve();
}

describe('the lazy model pool', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
  afterEach(() => {
    vi.useRealTimers();
    document.body.replaceChildren();
  });

  it('keeps four views live, stopping the earliest registered, which shows its thumbnail again', async () => {
    const { pool, views, near } = setUp();
    const cards = Array.from({ length: 5 }, card);
    for (const { host, note } of cards) pool.attach(host, `http://127.0.0.1/${cards.length}.glb`, note);
    for (const { host } of cards.slice(0, 4).reverse()) near(host);
    for (const view of views) view.settle.resolve();
    await vi.waitFor(() => expect(cards[0]!.thumb.classList.contains('hidden')).toBe(true));
    near(cards[4]!.host);
    expect(pool.liveCount).toBe(4);
    // Registration order decides, not the order they came into view.
    expect(views.filter((view) => view.disposed).map((view) => view.host)).toEqual([cards[0]!.host]);
    expect(cards[0]!.host.classList.contains('live')).toBe(false);
    expect(cards[0]!.thumb.classList.contains('hidden')).toBe(false);
  });

  it('disposes a view 1.5 s after it went away, not when it came back in time', () => {
    const { pool, views, near } = setUp();
    const { host, note } = card();
    pool.attach(host, 'http://127.0.0.1/a.glb', note);
    near(host);
    near(host, false);
    vi.advanceTimersByTime(LEAVE_MS - 1);
    near(host);
    vi.advanceTimersByTime(LEAVE_MS);
    expect(views.map((view) => view.disposed)).toEqual([false]);
    near(host, false);
    vi.advanceTimersByTime(LEAVE_MS);
    expect(views[0]!.disposed).toBe(true);
    near(host);
    expect(views).toHaveLength(2);
  });

  it('a detached host leaves no leave timer behind to stop the view of its next registration', () => {
    const { pool, views, near } = setUp();
    const { host, note } = card();
    const detach = pool.attach(host, 'http://127.0.0.1/a.glb', note);
    near(host);
    near(host, false);
    detach();
    pool.attach(host, 'http://127.0.0.1/b.glb', note);
    near(host);
    vi.advanceTimersByTime(LEAVE_MS * 2);
    expect(views.map((view) => view.disposed)).toEqual([true, false]);
    expect(host.classList.contains('live')).toBe(true);
    detach(); // the old detach function no longer touches the new registration
    expect(views[1]!.disposed).toBe(false);
  });

  it('shows a failure in the caption and never retries, while an abort is not a failure', async () => {
    const { pool, views, near } = setUp();
    const broken = card();
    const aborted = card();
    pool.attach(broken.host, 'http://127.0.0.1/broken.glb', broken.note);
    pool.attach(aborted.host, 'http://127.0.0.1/aborted.glb', aborted.note);
    near(broken.host);
    near(aborted.host);
    views[0]!.settle.reject(new Error('Download failed (HTTP 500).'));
    views[1]!.settle.reject(new DOMException('The 3D view was closed.', 'AbortError'));
    await settled();
    expect(broken.note.textContent).toBe('Download failed (HTTP 500).');
    expect(broken.thumb.classList.contains('hidden')).toBe(false);
    expect(aborted.note.textContent).toBe('');
    near(broken.host, false);
    near(broken.host);
    expect(views.filter((view) => view.host === broken.host)).toHaveLength(1);
    expect(pool.liveCount).toBe(1);
  });

  it('a card drawn again after its model failed gets the failure without a new download, until the screen is left', async () => {
    const { pool, views, near } = setUp();
    const first = card();
    const detach = pool.attach(first.host, 'http://127.0.0.1/broken.glb', first.note);
    near(first.host);
    views[0]!.settle.reject(new Error('Download failed (HTTP 500).'));
    await settled();
    detach(); // a like redraws the card: its host goes, a new one comes
    const redrawn = card();
    pool.attach(redrawn.host, 'http://127.0.0.1/broken.glb', redrawn.note);
    near(redrawn.host);
    expect([views.length, redrawn.note.textContent]).toEqual([1, 'Download failed (HTTP 500).']);
    pool.sweep();
    const later = card();
    pool.attach(later.host, 'http://127.0.0.1/broken.glb', later.note);
    near(later.host);
    expect(views).toHaveLength(2);
  });

  it('a view stopped while it loaded neither hides the thumbnail nor marks the host failed', async () => {
    const { pool, views, near } = setUp();
    const { host, note, thumb } = card();
    pool.attach(host, 'http://127.0.0.1/a.glb', note);
    near(host);
    views[0]!.status('Loading 3D…');
    near(host, false);
    vi.advanceTimersByTime(LEAVE_MS);
    expect(note.textContent).toBe('');
    // A view disposed during parsing resolves as if it had loaded.
    views[0]!.settle.resolve();
    await settled();
    expect(thumb.classList.contains('hidden')).toBe(false);
    views[0]!.status('Preparing…');
    expect(note.textContent).toBe('');
    near(host);
    expect(views).toHaveLength(2);
  });

  it('sweeps the hosts that left the document', () => {
    const { pool, views, near } = setUp();
    const [gone, kept] = [card(), card()];
    pool.attach(gone.host, 'http://127.0.0.1/a.glb', gone.note);
    pool.attach(kept.host, 'http://127.0.0.1/b.glb', kept.note);
    near(gone.host);
    near(kept.host);
    gone.host.remove();
    pool.sweep();
    expect(views.map((view) => view.disposed)).toEqual([true, false]);
    near(gone.host);
    expect(views).toHaveLength(2);
  });
});
