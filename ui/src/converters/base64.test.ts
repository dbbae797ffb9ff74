import { describe, expect, it } from 'vitest';
import { decodeBase64, encodeBase64 } from './base64';
import { awkwardCharacters, seededRandom } from './seededRandom';

describe('Base64', () => {
  it.each([
    ['', ''],
    ['f', 'Zg=='],
    ['fo', 'Zm8='],
    ['foo', 'Zm9v'],
    ['hello', 'aGVsbG8='],
    ['Hi', 'SGk='],
    ['é€😀', 'w6nigqzwn5iA'],
    ['\ud800', '77+9'],
  ])('encodes %j as %j', (text, encoded) => {
    expect(encodeBase64(text)).toBe(encoded);
  });

  it.each([
    ['SGk=', 'Hi'],
    ['  SGk  ', 'Hi'],
    ['S G\nk\t=', 'Hi'],
    ['SGk==', undefined],
    ['SG=k', undefined],
    ['SGk===', undefined],
    ['aGVsbG8', 'hello'],
    ['hello', undefined],
    ['w6nigqzwn5iA', 'é€😀'],
    ['77u/QQ==', '\ufeffA'],
    // not UTF-8: one character per byte
    ['/w==', '\u00ff'],
    ['gIE=', '\u0080\u0081'],
    ['', ''],
    ['Zg-_', undefined],
    ['Zm\u00a09v', undefined],
  ])('decodes %j as %j', (text, decoded) => {
    expect(decodeBase64(text)).toBe(decoded);
  });

  it('decodes what it encodes, never throws, and stays linear', () => {
    const random = seededRandom(4648);
    const characters = Array.from('abcXYZ019 \n\0\u00ff\u0100€\ufeff😀');
    for (let i = 0; i < 2000; i++) {
      const text = Array.from({ length: random.int(20) }, () => random.pick(characters)).join('');
      expect(decodeBase64(encodeBase64(text))).toBe(text);
      const noise = random.text('ABCabc+/=019 \t\n-_' + awkwardCharacters, 20);
      expect(() => decodeBase64(noise), noise).not.toThrow();
    }
    const started = performance.now();
    expect(decodeBase64(encodeBase64('é'.repeat(100_000)))).toBe('é'.repeat(100_000));
    expect(decodeBase64('/w=='.repeat(25_000).replaceAll('=', 'A'))).toHaveLength(75_000);
    expect(decodeBase64('='.repeat(100_000))).toBeUndefined();
    expect(performance.now() - started).toBeLessThan(2000);
  });
});
