import { describe, expect, it } from 'vitest';
import { decodeUrlComponent, encodeUrlComponent } from './url';
import { awkwardCharacters, seededRandom } from './seededRandom';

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

  it('never throws on arbitrary text, and decodes what it encodes', () => {
    const random = seededRandom(3986);
    const wellFormed = Array.from('aZ0 %&=/?#+é€😀\u00a0');
    for (let i = 0; i < 3000; i++) {
      const noise = random.text('%25AFaf09 ' + awkwardCharacters, 24);
      expect(() => decodeUrlComponent(noise), noise).not.toThrow();
      expect(() => encodeUrlComponent(noise), noise).not.toThrow();
      const text = Array.from({ length: random.int(20) }, () => random.pick(wellFormed)).join('');
      expect(decodeUrlComponent(encodeUrlComponent(text))).toBe(text);
    }
  });
});
