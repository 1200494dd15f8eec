// The end-to-end suite: real processes (Chromium, the test node, the application), so long time-outs
// and files run one after another with at most two at once (the machines have two cores).
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    root: '.',
    include: ['tests/e2e/**/*.e2e.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
    maxWorkers: 2,
    // Waits are for conditions, never fixed times; this only bounds how long a condition may take.
    expect: { poll: { timeout: 20_000, interval: 50 } },
  },
});
