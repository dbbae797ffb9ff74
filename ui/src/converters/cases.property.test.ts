// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { anyText, check, fuzz } from '../testing/arbitraries';
import { convertCases } from './cases';

// Two letters at least: humps split only between a lower-case letter and a capital, so "ABc"
// is one word, not "a" and "bc".
const word = fc.string({ unit: fc.constantFrom(...'abcdefghijklmnopqrstuvwxyz'), minLength: 2, maxLength: 8 });
const capital = (w: string): string => w[0].toUpperCase() + w.slice(1);

/** The same words as a person might type them in any of the styles, with stray blanks around. */
const writings: ReadonlyArray<(words: string[]) => string> = [
  (words) => words.join(' '),
  (words) => words.join('_'),
  (words) => words.join('-'),
  (words) => words.join('.'),
  (words) => words.join(' _-. '),
  (words) => words[0] + words.slice(1).map(capital).join(''),
  (words) => words.map(capital).join(''),
  (words) => `  ${words.map(capital).join(' ')}\t`,
  (words) => words.map((w) => w.toUpperCase()).join('_'),
];

describe('convertCases properties', () => {
  it('writes the words of any style in every other style', () => {
    check(
      fc.property(fc.array(word, { minLength: 1, maxLength: 6 }), fc.constantFrom(...writings), (words, write) => {
        expect(convertCases(write(words))).toMatchObject({
          camelCase: words[0] + words.slice(1).map(capital).join(''),
          snakeCase: words.join('_'),
          kebabCase: words.join('-'),
          titleCase: words.map(capital).join(' '),
        });
      }),
    );
  });

  it('answers six texts for any text, the joined styles made of the same words', () => {
    check(
      fc.property(fc.oneof(anyText, fuzz('aZ_-. ')), (text) => {
        const forms = convertCases(text);
        expect(Object.values(forms).every((form) => typeof form === 'string')).toBe(true);
        expect(forms.snakeCase.replaceAll('_', '-')).toBe(forms.kebabCase);
        expect(forms.titleCase.split(' ').length).toBe(forms.snakeCase.split('_').length);
        expect(forms.camelCase).not.toMatch(/[\s_.-]/);
      }),
    );
  });
});
