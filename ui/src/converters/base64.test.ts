import { describe, expect, it } from 'vitest';
import { decodeBase64, encodeBase64 } from './base64';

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
});
