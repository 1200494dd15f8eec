// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { noteReachable } from '../../../page/node/reachability';
import { app } from '../../../page/state/app';
import { OFFLINE_TEXT, installOfflineBanner } from '../../../page/shell/offline-banner';

afterEach(() => {
  noteReachable(true);
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

describe('the offline banner', () => {
  it('shows once, asks again less and less often, and goes when the node answers', async () => {
    vi.useFakeTimers();
    const health = vi.spyOn(app().client, 'health').mockRejectedValue(new Error('down'));
    const remove = installOfflineBanner();
    const banner = () => document.querySelectorAll<HTMLElement>('.offline-banner');
    expect(banner()[0]!.hidden).toBe(true);
    noteReachable(false);
    noteReachable(false);
    expect([banner().length, banner()[0]!.hidden, banner()[0]!.textContent]).toEqual([1, false, OFFLINE_TEXT]);
    const calls: number[] = [];
    for (const seconds of [2, 4, 8, 16, 30, 30]) {
      await vi.advanceTimersByTimeAsync(seconds * 1000 - 1);
      calls.push(health.mock.calls.length);
      await vi.advanceTimersByTimeAsync(1);
    }
    expect(calls).toEqual([0, 1, 2, 3, 4, 5]);
    noteReachable(true);
    expect(banner()[0]!.hidden).toBe(true);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(health).toHaveBeenCalledTimes(6);
    remove();
    expect(banner()).toHaveLength(0);
  });
});
