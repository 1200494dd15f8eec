// @vitest-environment happy-dom
// Played reports pay the creator: once per seed and page life, never for one's own seed or without
// a login; a clip counts at 5 s, or at half of a clip shorter than 10 s.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { loggedInAsAnn } from '../../logged-in';
import type { Seed } from '../../../../page/node/types';
import { onSeedChange } from '../../../../page/social';
import { app } from '../../../../page/state/app';
import { playedMark, reportPlayed, trackPlayback } from '../../../../page/views/seed/played';

const { client, state } = app();
let next = 0;
const seed = (fields: Partial<Seed> = {}): Seed =>
  ({ id: `p${++next}`, owner: 'bob', title: 'Dawn', likes: 0, views: 0, comments: 0, qav_earned: 0, ...fields });
const toast = () => document.getElementById('toast')?.textContent;

loggedInAsAnn();
// The counts read again after a view: no node here unless a test answers.
beforeEach(() => {
  vi.spyOn(client, 'seed').mockRejectedValue(new Error('No node in this test.'));
});

describe('reportPlayed', () => {
  it('reports a seed once, even after a failure, and announces a credited view', async () => {
    const played = vi.spyOn(client, 'played').mockRejectedValueOnce(new Error('offline')).mockResolvedValue({ credited: true, amount: 0.05 });
    const failed = seed();
    await reportPlayed(failed, true);
    await reportPlayed(failed, true);
    const paid = seed({ title: '' });
    await reportPlayed(paid, true);
    await reportPlayed(paid, true);
    expect(played.mock.calls).toEqual([[failed.id], [paid.id]]);
    expect(toast()).toBe('Your view of this post earned its creator 0.05 QAV.');
  });

  it('reads the counts again after a view and redraws every view of the seed; a failed read keeps them', async () => {
    vi.spyOn(client, 'played').mockResolvedValue({ credited: true, amount: 0.05 });
    const read = vi.spyOn(client, 'seed').mockResolvedValueOnce({ ...seed(), views: 7, qav_earned: 0.35 })
      .mockRejectedValueOnce(new Error('offline'));
    const record = seed();
    const heard = vi.fn();
    const stop = onSeedChange(record.id, heard);
    await reportPlayed(record);
    expect([record.views, record.qav_earned, heard.mock.calls.length]).toEqual([7, 0.35, 1]);
    const other = seed();
    await reportPlayed(other);
    expect(other.views).toBe(0);
    expect(read).toHaveBeenCalledTimes(2);
    stop();
  });

  it('sends nothing for one\'s own seed or without a login', async () => {
    const played = vi.spyOn(client, 'played').mockResolvedValue({});
    await reportPlayed(seed({ owner: 'Ann' }));
    state.clear();
    await reportPlayed(seed());
    expect(played).not.toHaveBeenCalled();
  });
});

describe('trackPlayback', () => {
  it.each([[4, 2], [9.8, 4.9], [10, 5], [600, 5], [NaN, 5], [Infinity, 5], [0, 5]])('a clip of %s s counts at %s s', (duration, mark) => {
    expect(playedMark(duration)).toBe(mark);
  });

  it('reports when the position reaches the mark, then stops listening', async () => {
    const played = vi.spyOn(client, 'played').mockResolvedValue({});
    const video = document.createElement('video');
    Object.defineProperty(video, 'duration', { value: 6 });
    let position = 2.9;
    Object.defineProperty(video, 'currentTime', { get: () => position });
    const record = seed();
    trackPlayback(video, record);
    video.dispatchEvent(new Event('timeupdate'));
    expect(played).not.toHaveBeenCalled();
    position = 3;
    video.dispatchEvent(new Event('timeupdate'));
    video.dispatchEvent(new Event('timeupdate'));
    expect(played.mock.calls).toEqual([[record.id]]);
  });
});
