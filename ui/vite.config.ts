import { readFileSync } from 'node:fs';
import { defineConfig } from 'vitest/config';

// The version lives in the source tree's VERSION file alone; the page shows it until the backend
// answers with its own.
const version = readFileSync(new URL('../VERSION', import.meta.url), 'utf8').trim();

export default defineConfig({
  define: { __ZORALT_VERSION__: JSON.stringify(version) },
  // Relative addresses: the page is served from the app's own zoralt:// scheme.
  base: './',
  oxc: {
    jsx: { runtime: 'automatic', importSource: 'preact' },
  },
  build: {
    // The web view supports module preloading natively; the polyfill would only add bytes.
    modulePreload: { polyfill: false },
    target: 'es2022',
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.ts'],
  },
});
