// @vitest-environment node
// Node rather than the page's DOM: atob and Buffer are the references here.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { anyText, check, long, longRuns, slowTestMs, unitsOf, wellFormed } from '../testing/arbitraries';
import { decodeBase64, encodeBase64 } from './base64';

function atobReference(text: string): string | undefined {
  let binary: string;
  try {
    binary = atob(text);
  } catch {
    return undefined;
  }
  const bytes = Uint8Array.from(binary, (character) => character.charCodeAt(0));
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return binary;
  }
}

const base64Alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=';

describe('Base64 properties', () => {
  it('decodes what it encodes, for any well-formed text and any ASCII blanks in the code', () => {
    const text = fc.oneof(fc.string({ unit: 'binary' }), fc.string({ unit: 'binary' }).map((s) => '\ufeff' + s));
    const asciiBlank = fc.constantFrom(' ', '\t', '\n', '\r', '\f');
    check(
      fc.property(text, fc.array(fc.tuple(fc.nat(), asciiBlank), { maxLength: 4 }), (plain, blanksAt) => {
        let code = encodeBase64(plain);
        for (const [at, blank] of blanksAt) {
          const i = at % (code.length + 1);
          code = code.slice(0, i) + blank + code.slice(i);
        }
        expect(decodeBase64(code)).toBe(plain);
      }),
    );
  });

  it('encodes as Node does, lone surrogates included', () => {
    check(
      fc.property(anyText, (text) => {
        expect(encodeBase64(text)).toBe(Buffer.from(text, 'utf8').toString('base64'));
        expect(decodeBase64(encodeBase64(text))).toBe(wellFormed(text));
      }),
    );
  });

  it('decodes any text as atob does, after trimming', () => {
    const near = fc.string({ unit: unitsOf(base64Alphabet + ' \t\n\r\f\v-_.\u00a0'), maxLength: 24 });
    const valid = fc.uint8Array({ maxLength: 24 }).map((bytes) => Buffer.from(bytes).toString('base64'));
    const unpadded = valid.map((code) => code.replace(/=+$/, ''));
    check(
      fc.property(fc.oneof(anyText, near, valid, unpadded), (text) => {
        expect(decodeBase64(text)).toBe(atobReference(text.trim()));
      }),
    );
  });

  it('decodes long text as atob does', () => {
    check(
      fc.property(long(base64Alphabet + ' \n'), (text) => {
        expect(decodeBase64(text)).toBe(atobReference(text.trim()));
      }),
      longRuns,
    );
  }, slowTestMs);
});
