import { describe, expect, it } from 'vitest';
import { countWordsAndChars } from './counts';

describe('countWordsAndChars', () => {
  it.each([
    ['a b c', 3, 5, 3, 1],
    ['', 0, 0, 0, 1],
    ['   ', 0, 3, 0, 1],
    ['😀', 1, 2, 2, 1],
    ['  two\u00a0words\t', 2, 12, 8, 1],
    ['one\r\ntwo\rthree\nfour', 4, 19, 15, 4],
    ['\n\n', 0, 2, 0, 3],
    ['\r\n', 0, 2, 0, 2],
  ])('%j has %d words, %d characters, %d without spaces, %d lines', (text, words, chars, charsNoSpaces, lines) => {
    expect(countWordsAndChars(text)).toEqual({ words, chars, charsNoSpaces, lines });
  });
});
