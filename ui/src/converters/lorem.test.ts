import { describe, expect, it } from 'vitest';
import { generateLoremIpsum } from './lorem';

// Each paragraph by its first and last words.
const openings = ['Lorem ipsum dolor sit amet,', 'Duis aute irure dolor', 'Curabitur pretium tincidunt lacus.'];
const endings = ['ea commodo consequat.', 'id est laborum.', 'nibh euismod gravida.'];

describe('generateLoremIpsum', () => {
  it.each([
    [undefined, 1],
    [0, 1],
    [1, 1],
    [2, 2],
    [3, 3],
    [9, 3],
  ])('count %j gives %d paragraphs, from the first, an empty line apart', (count, used) => {
    const paragraphs = generateLoremIpsum(count).split('\n\n');
    expect(paragraphs).toHaveLength(used);
    paragraphs.forEach((paragraph, i) => {
      expect(paragraph.startsWith(openings[i]), paragraph).toBe(true);
      expect(paragraph.endsWith(endings[i]), paragraph).toBe(true);
      expect(paragraph).not.toMatch(/\n/);
    });
  });
});
