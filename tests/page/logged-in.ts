// Tests that run with "ann" logged in and leave the document and mocks as they found them.
import { afterEach, beforeEach, vi } from 'vitest';
import { app } from '../../page/state/app';

export function loggedInAsAnn(): void {
  const { state } = app();
  beforeEach(async () => {
    await state.begin('ann', 'token-a', false);
  });
  afterEach(() => {
    state.clear();
    document.body.replaceChildren();
    vi.restoreAllMocks();
  });
}
