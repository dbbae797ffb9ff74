import { defineConfig } from 'vitest/config';

export default defineConfig({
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
