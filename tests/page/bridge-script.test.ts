// The shell's injected bridge script (src/shell/js/bridge.js): a large byte reply names bytes that
// the page-process extension hands over separately, and neither side may wait for the other forever.
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const SOURCE = readFileSync(new URL('../../src/shell/js/bridge.js', import.meta.url), 'utf8')
  .replace('@QAV_IPC@', 'qav-ipc://bridge/');
const LATE = "The reply's data did not arrive in time. Please try again.";
const LOST = "The reply's data could not be received. Please try again.";

interface BridgeScript {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  deliverBytes(id: number, buffer: ArrayBuffer | null): void;
}

// The script in a window of its own, with the extension present, whose every call is answered as
// its command's name says: "bytes ID COUNT" names COUNT bytes under ID, "fail ID TEXT" fails the
// call whose bytes were ID.
function loadBridge(): BridgeScript {
  const window: Record<string, unknown> = { __QAV_FAST_BYTES__: true };
  const fetch = async (url: string) => {
    const [kind, id, rest] = decodeURIComponent(url.slice(url.lastIndexOf('/') + 1)).split(' ');
    if (kind === 'fail') return { ok: false, headers: new Headers({ 'X-Qav-Bytes': id ?? '' }), text: async () => rest };
    return {
      ok: true,
      headers: new Headers({ 'Content-Type': 'application/vnd.qav.bytes' }),
      text: async () => `${id} ${rest}`,
    };
  };
  runInNewContext(SOURCE, {
    window,
    fetch,
    ArrayBuffer,
    setTimeout: (run: () => void, ms: number) => setTimeout(run, ms),
    clearTimeout: (timer: ReturnType<typeof setTimeout>) => clearTimeout(timer),
  });
  return window.__QAV__ as BridgeScript;
}

// Settles a promise into what it resolved or rejected with, so pending ones can be looked at.
function outcome(promise: Promise<unknown>) {
  const seen: { value?: unknown; error?: unknown; settled: boolean } = { settled: false };
  promise.then(
    (value) => Object.assign(seen, { value, settled: true }),
    (error) => Object.assign(seen, { error, settled: true }),
  );
  return seen;
}

describe('large byte replies', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('meet their bytes whichever comes first', async () => {
    const bridge = loadBridge();
    const early = new ArrayBuffer(3);
    bridge.deliverBytes(1, early);
    expect(await bridge.invoke('bytes 1 3')).toBe(early);
    const late = new ArrayBuffer(5);
    const waiting = outcome(bridge.invoke('bytes 2 5'));
    await vi.advanceTimersByTimeAsync(1000);
    bridge.deliverBytes(2, late);
    await vi.advanceTimersByTimeAsync(0);
    expect(waiting).toEqual({ value: late, settled: true });
  });

  it('fail with a clear message when the bytes never come or could not be taken in', async () => {
    const bridge = loadBridge();
    const never = outcome(bridge.invoke('bytes 3 1'));
    await vi.advanceTimersByTimeAsync(29_000);
    expect(never.settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(never).toEqual({ error: LATE, settled: true });

    const refused = outcome(bridge.invoke('bytes 4 1'));
    await vi.advanceTimersByTimeAsync(10);
    bridge.deliverBytes(4, null);
    await vi.advanceTimersByTimeAsync(0);
    expect(refused).toEqual({ error: LOST, settled: true });
    bridge.deliverBytes(5, null);
    await expect(bridge.invoke('bytes 5 1')).rejects.toBe(LOST);
  });

  it('let go of bytes whose reply never comes', async () => {
    const bridge = loadBridge();
    bridge.deliverBytes(6, new ArrayBuffer(8));
    await vi.advanceTimersByTimeAsync(30_000);
    const tooLate = outcome(bridge.invoke('bytes 6 8'));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(tooLate).toEqual({ error: LATE, settled: true });
  });

  it('reject bytes that are not as many as the reply says, whichever comes first', async () => {
    const bridge = loadBridge();
    bridge.deliverBytes(7, new ArrayBuffer(9));
    await expect(bridge.invoke('bytes 7 10')).rejects.toBe(LOST);
    const short = outcome(bridge.invoke('bytes 8 10'));
    await vi.advanceTimersByTimeAsync(10);
    bridge.deliverBytes(8, new ArrayBuffer(11));
    await vi.advanceTimersByTimeAsync(0);
    expect(short).toEqual({ error: LOST, settled: true });
  });

  it('drop the bytes of a failed call at once, whether they came before or after the failure', async () => {
    const bridge = loadBridge();
    bridge.deliverBytes(9, new ArrayBuffer(4));
    await expect(bridge.invoke('fail 9 broken')).rejects.toBe('broken');
    await expect(bridge.invoke('fail 10 broken')).rejects.toBe('broken');
    bridge.deliverBytes(10, new ArrayBuffer(4));
    // Neither is kept: a reply naming them now waits in vain.
    const gone = [outcome(bridge.invoke('bytes 9 4')), outcome(bridge.invoke('bytes 10 4'))];
    await vi.advanceTimersByTimeAsync(30_000);
    expect(gone).toEqual([{ error: LATE, settled: true }, { error: LATE, settled: true }]);
  });
});
