// @vitest-environment happy-dom
// The OneDrive tip: starting OneDrive, watching until it runs (or giving up after 45 tries), a start
// that fails, and the watching stopping once the tip is gone.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ONEDRIVE_POLLS, ONEDRIVE_POLL_MS, oneDriveTip } from '../../../../page/views/composer/onedrive-tip';

const native = vi.hoisted(() => ({ start: vi.fn(), running: vi.fn() }));
vi.mock('../../../../page/native/files', () => ({ startOneDrive: native.start, oneDriveRunning: native.running }));

let route: AbortController;
let tip: HTMLElement;
const status = () => tip.querySelector('.status')!.textContent;
const button = () => tip.querySelector('button')!;

beforeEach(() => {
  vi.useFakeTimers();
  route = new AbortController();
});
afterEach(() => {
  tip?.remove();
  vi.useRealTimers();
  vi.clearAllMocks();
});

function shown(onRunning?: () => void): void {
  tip = oneDriveTip(route.signal, onRunning);
  document.body.append(tip);
}

describe('the OneDrive tip', () => {
  it('starts OneDrive and says when it runs', async () => {
    native.start.mockResolvedValue(undefined);
    native.running.mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    const onRunning = vi.fn();
    shown(onRunning);
    button().click();
    await vi.advanceTimersByTimeAsync(0);
    expect([button().disabled, status()]).toEqual([true, 'Starting OneDrive…']);
    await vi.advanceTimersByTimeAsync(2 * ONEDRIVE_POLL_MS);
    expect(tip.firstChild!.textContent).toBe('✓ OneDrive is running. Give it a moment to sign in (its cloud icon in the taskbar), then press Post.');
    expect(tip.classList.contains('ok')).toBe(true);
    expect(onRunning).toHaveBeenCalledTimes(1);
    expect(native.running).toHaveBeenCalledTimes(2);
  });

  it('gives up after 45 tries, and a failed start says why; the button comes back both times', async () => {
    native.start.mockRejectedValueOnce("OneDrive isn't installed.").mockResolvedValueOnce(undefined);
    native.running.mockResolvedValue(false);
    shown();
    button().click();
    await vi.advanceTimersByTimeAsync(0);
    expect([button().disabled, status()]).toEqual([false, "OneDrive isn't installed."]);
    button().click();
    await vi.advanceTimersByTimeAsync(ONEDRIVE_POLLS * ONEDRIVE_POLL_MS);
    expect([button().disabled, status()]).toEqual([false, "OneDrive hasn't started yet. Open it from the Start menu, then press Post."]);
    expect(native.running).toHaveBeenCalledTimes(ONEDRIVE_POLLS);
  });

  it('stops watching once the view is left or the tip is gone', async () => {
    native.start.mockResolvedValue(undefined);
    native.running.mockResolvedValue(false);
    for (const leave of [() => route.abort(), () => tip.remove()]) {
      route = new AbortController();
      shown();
      button().click();
      await vi.advanceTimersByTimeAsync(ONEDRIVE_POLL_MS);
      const asked = native.running.mock.calls.length;
      leave();
      await vi.advanceTimersByTimeAsync(10 * ONEDRIVE_POLL_MS);
      expect(native.running.mock.calls.length - asked).toBeLessThanOrEqual(1);
      expect(status()).toBe('Starting OneDrive…');
    }
  });
});
