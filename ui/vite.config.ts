import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';

// The start screen in index.html is styled inline, so the page's style sheets need not
// hold up the window's first paint: they load as "print" sheets (never render-blocking)
// and switch to all media once loaded; main.tsx waits for them before drawing the page.
function stylesAfterFirstPaint(): Plugin {
  return {
    name: 'zelmora-styles-after-first-paint',
    enforce: 'post',
    transformIndexHtml(html) {
      return html.replace(
        /<link rel="stylesheet"((?: crossorigin)?) href="([^"]+\.css)">/g,
        `<link rel="stylesheet"$1 href="$2" media="print" onload="this.media='all'">`,
      );
    },
  };
}

// The page is embedded into the executable and served from its root, both by the
// desktop host (app://localhost/) and by `zelmora serve`; assets stay relative-free.
export default defineConfig({
  plugins: [react(), stylesAfterFirstPaint()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 800,
  },
  // The in-page core's worker loads the module with import(): a module worker.
  worker: { format: 'es' },
  test: {
    testTimeout: 30000,
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/testing/setup.ts'],
  },
});
