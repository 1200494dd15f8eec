import { defineConfig } from 'vite';

// Builds the bridge contract page that the native web view tests serve from their own asset table.
export default defineConfig({
  root: __dirname,
  base: '/',
  logLevel: 'warn',
  build: {
    outDir: process.env.QAV_CONTRACT_OUT ?? 'dist',
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
  },
});
