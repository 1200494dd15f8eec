/// <reference types="vitest/config" />
import { defineConfig } from 'vite';

// The page is served from inside the executable under one fixed origin, so asset URLs stay
// root-relative and nothing is fetched from the network.
export default defineConfig({
  root: 'page',
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    reportCompressedSize: false,
  },
  test: {
    root: '.',
    include: ['tests/page/**/*.test.ts'],
    environment: 'node',
  },
});
