import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// The page is embedded into the executable and served from its root, both by the
// desktop host (app://localhost/) and by `zelmora serve`; assets stay relative-free.
export default defineConfig({
  plugins: [react()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 800,
  },
  test: {
    testTimeout: 30000,
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/testing/setup.ts'],
  },
});
