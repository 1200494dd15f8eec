/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import { threeDecoders } from './tools/three-decoders.ts';

// The page is served from inside the executable under one fixed origin, so asset URLs stay
// root-relative and nothing is fetched from the network.
export default defineConfig({
  root: 'page',
  base: '/',
  plugins: [threeDecoders()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    reportCompressedSize: false,
    // The 3D viewer chunk is mostly three.js and loads only when a model is first shown.
    chunkSizeWarningLimit: 1024,
  },
  test: {
    root: '.',
    include: ['tests/page/**/*.test.ts'],
    environment: 'node',
  },
});
