// The "url" action: percent-encoding of a URI component and its reverse.

// Surrogate pairs, or a surrogate on its own.
const surrogates = /[\ud800-\udbff][\udc00-\udfff]|[\ud800-\udfff]/g;

/** Every character except A–Z, a–z, 0–9 and - _ . ! ~ * ' ( ) as the %XX escapes of its UTF-8 bytes. */
export function encodeUrlComponent(text: string): string {
  // A lone surrogate has no UTF-8 form and makes encodeURIComponent throw; it becomes U+FFFD
  // first, as the platform's own text encoder does.
  const wellFormed = text.replace(surrogates, (match) => (match.length === 2 ? match : '\ufffd'));
  return encodeURIComponent(wellFormed);
}

/** The text with its percent-escapes decoded, or the text unchanged when an escape is malformed. */
export function decodeUrlComponent(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}
