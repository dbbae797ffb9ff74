// Property-based tests of the instant actions as the page builds them: the raw query text, however
// odd, goes through every producer on every keystroke. fast-check generates the queries from a
// fixed seed, so a failure names its (shrunk) counterexample and replays the same way every run.
import fc from 'fast-check';
import { describe, expect, it, vi } from 'vitest';
import { type SnippetItem, backend } from '../backend';
import { calculate, formatCalcResult, parseColor, parseTimestamp } from '../converters';
import { anyText, awkwardCharacters, unitsOf } from '../testing/arbitraries';
import type { ResultItem } from '../results/resultItem';
import { getInstantClientActions } from './instantActions';

vi.mock('../backend', () => ({
  backend: {
    copyToClipboard: vi.fn(async () => null),
    openUrl: vi.fn(async () => undefined),
    lockScreen: vi.fn(async () => null),
    emptyRecycleBin: vi.fn(async () => null),
    sleepSystem: vi.fn(async () => null),
    restartSystem: vi.fn(async () => null),
    shutdownSystem: vi.fn(async () => null),
  },
}));

const seed = 20261216;
const runs = 500;
const deepRuns = 10;

const snippets: SnippetItem[] = [
  { id: 's1', trigger: '!email', title: 'Work Email', content: 'me@example.com', created_at: 0 },
  { id: 's2', trigger: 'addr', title: 'Home address', content: '1 Main St', created_at: 0 },
];
const noop = (): void => {};
const build = (query: string): ResultItem[] => getInstantClientActions(query, snippets, noop, noop, noop);

/** The characters the value parsers read, and the awkward ones. */
const nearText = fc.string({
  unit: unitsOf('0123456789abcdef.+-*/^()%#,:/TZ []{}"' + awkwardCharacters),
  maxLength: 30,
});

/** A keyword that starts a producer, in any letter case, followed by anything. */
const keyword = fc.mixedCase(
  fc.constantFrom(
    'json ', 'case ', 'b64 ', 'base64 ', 'url ', 'count ', 'len ', 'lorem', 'uuid', 'guid',
    'rgb(', 'hsl(', 'cmyk(', '#', 'www.', 'https://', '!', 'now', 'lock', '{', '[',
  ),
);
const query = fc.oneof(
  anyText,
  nearText,
  fc.tuple(keyword, fc.oneof(anyText, nearText)).map(([word, rest]) => word + rest),
);

/** What every list must be, whatever the query. */
function expectWellFormed(rawQuery: string, items: ResultItem[]): void {
  const ids = items.map((item) => item.id);
  expect(new Set(ids).size, rawQuery).toBe(ids.length);
  for (const item of items) {
    expect(typeof item.id === 'string' && item.id !== '').toBe(true);
    expect(typeof item.title).toBe('string');
    expect(typeof item.category).toBe('string');
    expect(typeof item.action).toBe('function');
    if (item.colorHex !== undefined) expect(item.colorHex).toMatch(/^#[0-9A-F]{6}$/);
  }
  // The two web searches come with every query.
  expect(ids).toEqual(expect.arrayContaining(['action-search-youtube', 'action-search-google']));
}

describe('instant action properties', () => {
  it('builds a well-formed list for any query, with the value rows exactly when the parsers answer', () => {
    fc.assert(
      fc.property(query, (rawQuery) => {
        const items = build(rawQuery);
        expectWellFormed(rawQuery, items);
        const ids = items.map((item) => item.id);
        const trimmed = rawQuery.trim();
        if (trimmed === '') return;
        const value = calculate(trimmed);
        expect(items.find((item) => item.id === 'calc-result')?.title).toBe(
          value === undefined ? undefined : formatCalcResult(value),
        );
        expect(ids.includes('color-hex')).toBe(parseColor(trimmed) !== undefined);
        expect(ids.includes('time-iso')).toBe(parseTimestamp(trimmed) !== undefined);
      }),
      { seed, numRuns: runs },
    );
  });

  it('copies the very value each value row shows', async () => {
    const shown = /^(calc-|color-|time-|b64-|url-|case-)/;
    await fc.assert(
      fc.asyncProperty(query, async (rawQuery) => {
        for (const item of build(rawQuery).filter((candidate) => shown.test(candidate.id))) {
          vi.mocked(backend.copyToClipboard).mockClear();
          await item.action();
          expect(backend.copyToClipboard).toHaveBeenCalledTimes(1);
          const copied = vi.mocked(backend.copyToClipboard).mock.calls[0][0];
          if (item.id === 'calc-result') expect(item.title).toBe(copied);
          else expect(item.title.endsWith(': ' + copied), `${item.title} / ${copied}`).toBe(true);
        }
      }),
      { seed, numRuns: runs },
    );
  });

  it('builds the list for 100 000 levels of parentheses or brackets', () => {
    const depth = fc.oneof(fc.integer({ min: 1, max: 100_000 }), fc.constant(100_000));
    const shapes = fc.constantFrom(['(', '1+1', ')'], ['[', '', ']'], ['{"a":', '1', '}'], ['- ', '1', '']);
    fc.assert(
      fc.property(depth, shapes, fc.constantFrom(0, 1), (n, [open, inner, close], missing) => {
        const text = open.repeat(n) + inner + close.repeat(close === '' ? 0 : n - missing);
        expectWellFormed(`${open} × ${n}`, build(text));
      }),
      { seed, numRuns: deepRuns },
    );
  }, 20_000);
});
