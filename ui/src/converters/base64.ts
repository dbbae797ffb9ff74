// The "b64" action: Base64 of a text's UTF-8 bytes, and the forgiving decoding that browsers
// apply to data: addresses and atob.

const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const sextets = new Map([...alphabet].map((character, index) => [character, index]));

/** Standard padded Base64 (RFC 4648) of the text's UTF-8 bytes. */
export function encodeBase64(text: string): string {
  const bytes = new TextEncoder().encode(text);
  const out: string[] = [];
  for (let i = 0; i < bytes.length; i += 3) {
    const chunk = (bytes[i] << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
    out.push(
      alphabet[chunk >> 18],
      alphabet[(chunk >> 12) & 63],
      i + 1 < bytes.length ? alphabet[(chunk >> 6) & 63] : '=',
      i + 2 < bytes.length ? alphabet[chunk & 63] : '=',
    );
  }
  return out.join('');
}

function latin1(bytes: Uint8Array): string {
  const parts: string[] = [];
  // In slices, so that a long text does not exceed the engine's argument limit.
  for (let i = 0; i < bytes.length; i += 0x8000) {
    parts.push(String.fromCharCode(...bytes.subarray(i, i + 0x8000)));
  }
  return parts.join('');
}

/**
 * The text behind a Base64 text, or undefined when it is not Base64. Bytes that are not UTF-8 are
 * read one character per byte (Latin-1).
 */
export function decodeBase64(text: string): string | undefined {
  let data = text.trim().replace(/[\t\n\f\r ]/g, '');
  if (data.length % 4 === 0) data = data.replace(/={1,2}$/, '');
  if (data.length % 4 === 1) return undefined;

  const bytes = new Uint8Array(Math.floor((data.length * 6) / 8));
  let buffer = 0;
  let bits = 0;
  let written = 0;
  for (const character of data) {
    const value = sextets.get(character);
    if (value === undefined) return undefined;
    buffer = ((buffer << 6) | value) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes[written++] = (buffer >> bits) & 0xff;
    }
  }

  try {
    // A byte-order mark is content too: keep it rather than silently drop it.
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return latin1(bytes);
  }
}
