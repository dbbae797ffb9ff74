// The publisher shown in the settings' about box. Its name and its two addresses are set when
// the page is built (VITE_PUBLISHER_NAME, VITE_PUBLISHER_URL, VITE_PRODUCT_URL); whatever is not
// set, or is not a web address, is left out of the box rather than shown as a dead link.

export interface AboutLink {
  label: string;
  url: string;
}

export interface AboutInfo {
  /** The publisher line; absent when no publisher name was configured. */
  publisher: string | null;
  links: AboutLink[];
}

export interface AboutEnv {
  VITE_PUBLISHER_NAME?: string;
  VITE_PUBLISHER_URL?: string;
  VITE_PRODUCT_URL?: string;
}

/** The address in its normal form when it is an absolute http(s) address; otherwise nothing. */
export function webAddress(text: string | undefined): string | null {
  if (!text) return null;
  try {
    const url = new URL(text.trim());
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

export function aboutInfo(env: AboutEnv): AboutInfo {
  const publisher = env.VITE_PUBLISHER_NAME?.trim() || null;
  const candidates: Array<[string, string | undefined]> = [
    ['🏢 About Us ↗', env.VITE_PUBLISHER_URL],
    ['🛡️ Privacy Policy ↗', env.VITE_PRODUCT_URL],
  ];
  const links = candidates.flatMap(([label, text]) => {
    const url = webAddress(text);
    return url ? [{ label, url }] : [];
  });
  return { publisher, links };
}

/** The about box of this build. */
export const BUILD_ABOUT: AboutInfo = aboutInfo(import.meta.env);
