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
    // Pure modules are tested in Node; the tests that draw, or need the page's globals, say
    // `// @vitest-environment happy-dom` at their top (a DOM for every file took most of the run).
    environment: 'node',
    include: ['src/**/*.test.ts'],
  },
});
