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
