// @vitest-environment happy-dom
// A view is reported once per seed for each login: the next user who plays the same seed in this
// page pays its creator too.
import { afterEach, expect, it, vi } from 'vitest';
import type { Seed } from '../../../../page/node/types';
import { app } from '../../../../page/state/app';
import { reportPlayed } from '../../../../page/views/seed/played';

const { client, state } = app();

afterEach(() => {
  state.clear();
  vi.restoreAllMocks();
});

it('reports a seed again for the next login, once each', async () => {
  const played = vi.spyOn(client, 'played').mockResolvedValue({});
  // The counts read again after each view: no node here.
  vi.spyOn(client, 'seed').mockRejectedValue(new Error('No node in this test.'));
  const seed = { id: 'shared', owner: 'bob', likes: 0, views: 0, comments: 0, qav_earned: 0 } as Seed;
  await state.begin('ann', 'token-a', false);
  await reportPlayed(seed);
  await reportPlayed(seed);
  await state.begin('cat', 'token-c', false);
  await reportPlayed(seed);
  await reportPlayed(seed);
  expect(played).toHaveBeenCalledTimes(2);
});
