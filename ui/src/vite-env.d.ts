/// <reference types="vite/client" />

// Build configuration of the settings' about box; each may be left unset.
interface ImportMetaEnv {
  readonly VITE_PUBLISHER_NAME?: string;
  readonly VITE_PUBLISHER_URL?: string;
  readonly VITE_PRODUCT_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}

// The package version from the source tree's VERSION file, fixed when the page is built.
declare const __ZORALT_VERSION__: string;
