// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { anyText, blanks, check, depth, longRuns, slowTestMs, unitsOf } from '../testing/arbitraries';
import { prettifyJson } from './json';

const compact = (text: string): string => JSON.stringify(JSON.parse(text));

describe('prettifyJson properties', () => {
  const container = fc.oneof(fc.array(fc.jsonValue()), fc.dictionary(fc.string(), fc.jsonValue()));

  it('writes any object or array again as the same value, indented by two, and is idempotent', () => {
    check(
      fc.property(container, fc.constantFrom(undefined, 1, 4, '\t'), blanks, (value, indent, blank) => {
        const text = blank + JSON.stringify(value, null, indent) + blank;
        const pretty = prettifyJson(text);
        expect(pretty).toBeDefined();
        expect(compact(pretty!)).toBe(compact(text));
        expect(pretty).toBe(JSON.stringify(JSON.parse(text), null, 2));
        expect(prettifyJson(pretty!)).toBe(pretty);
      }),
    );
  });

  it('answers nothing for a JSON value that is not an object or array', () => {
    const number = fc.double({ noNaN: true, noDefaultInfinity: true });
    const scalar = fc.oneof(fc.string(), number, fc.boolean(), fc.constant(null));
    check(
      fc.property(scalar, (value) => {
        expect(prettifyJson(JSON.stringify(value))).toBeUndefined();
      }),
    );
  });

  it('answers valid JSON of the same value or nothing for any text, and never throws', () => {
    const jsonish = fc.string({ unit: unitsOf('[]{}",:0123456789.eE-+ \\ntrufalsn'), maxLength: 40 });
    check(
      fc.property(fc.oneof(anyText, jsonish.map((text) => '[' + text), jsonish.map((text) => '{' + text)), (text) => {
        const pretty = prettifyJson(text);
        if (pretty !== undefined) expect(compact(pretty)).toBe(compact(text.trim()));
      }),
    );
  });

  it('answers up to 100 000 levels of nesting, or nothing, without overflowing the stack', () => {
    check(
      fc.property(depth, fc.constantFrom('[]', '{}'), fc.constantFrom(0, 1), (n, brackets, missing) => {
        const [open, close] = brackets === '[]' ? ['[', ']'] : ['{"a":', '}'];
        const inner = brackets === '[]' ? '' : '1';
        const text = open.repeat(n) + inner + close.repeat(n - missing);
        const pretty = prettifyJson(text);
        if (missing === 1) expect(pretty).toBeUndefined();
        else if (pretty !== undefined) expect(compact(pretty)).toBe(text);
      }),
      longRuns,
    );
  }, slowTestMs);
});
