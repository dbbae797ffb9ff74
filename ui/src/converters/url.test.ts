import { describe, expect, it } from 'vitest';
import { decodeUrlComponent, encodeUrlComponent } from './url';

describe('URL encoding', () => {
  it.each([
    ['a b', 'a%20b'],
    ["AZaz09-_.!~*'()", "AZaz09-_.!~*'()"],
    ['a&b=c/d?e#f%', 'a%26b%3Dc%2Fd%3Fe%23f%25'],
    ['é😀', '%C3%A9%F0%9F%98%80'],
    ['x\ud800y\udc00', 'x%EF%BF%BDy%EF%BF%BD'],
  ])('encodes %j as %j', (text, encoded) => {
    expect(encodeUrlComponent(text)).toBe(encoded);
  });

  it.each([
    ['a%20b', 'a b'],
    ['a b', 'a b'],
    ['%C3%a9%2F', 'é/'],
    ['100%', '100%'],
    ['%zz', '%zz'],
    ['%C3', '%C3'],
    ['%ED%A0%80', '%ED%A0%80'],
    ['ok%20then%', 'ok%20then%'],
  ])('decodes %j as %j', (text, decoded) => {
    expect(decodeUrlComponent(text)).toBe(decoded);
  });
});
