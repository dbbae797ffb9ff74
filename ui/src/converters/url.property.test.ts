// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { anyText, check, unitsOf, wellFormed } from '../testing/arbitraries';
import { decodeUrlComponent, encodeUrlComponent } from './url';

describe('URL component properties', () => {
  it('decodes what it encodes, lone surrogates as U+FFFD, into unreserved characters and escapes only', () => {
    check(
      fc.property(anyText, (text) => {
        const encoded = encodeUrlComponent(text);
        expect(encoded).toMatch(/^(?:[A-Za-z0-9\-_.!~*'()]|%[0-9A-F]{2})*$/);
        expect(decodeUrlComponent(encoded)).toBe(wellFormed(text));
      }),
    );
  });

  it('decodes any text without throwing, and leaves text without escapes alone', () => {
    const hexish = unitsOf('0123456789ABCDEFabcdefgz%');
    const escape = fc.tuple(hexish, hexish).map(([high, low]) => `%${high}${low}`);
    const escapes = fc.array(fc.oneof(escape, anyText), { maxLength: 6 }).map((parts) => parts.join(''));
    check(
      fc.property(fc.oneof(anyText, escapes), (text) => {
        const decoded = decodeUrlComponent(text);
        expect(typeof decoded).toBe('string');
        if (!text.includes('%')) expect(decoded).toBe(text);
        // What it decodes, it decodes to the text the escapes spell.
        if (decoded !== text) expect(decodeUrlComponent(encodeUrlComponent(decoded))).toBe(wellFormed(decoded));
      }),
    );
  });
});

