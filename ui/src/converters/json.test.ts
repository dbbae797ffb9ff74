import { describe, expect, it } from 'vitest';
import { prettifyJson } from './json';

describe('prettifyJson', () => {
  it.each([
    ['[1,2]', '[\n  1,\n  2\n]'],
    [' {"a":{"b":[]},"c":{}} ', '{\n  "a": {\n    "b": []\n  },\n  "c": {}\n}'],
    ['{"b":1,"2":2,"a":3,"1":4,"01":5}', '{\n  "1": 4,\n  "2": 2,\n  "b": 1,\n  "a": 3,\n  "01": 5\n}'],
    ['{"a":1,"b":2,"a":3}', '{\n  "a": 3,\n  "b": 2\n}'],
    ['[1.0, 1E3, -0.5e-1]', '[\n  1,\n  1000,\n  -0.05\n]'],
    ['["\\u00e9\\n\\"", "\\u0001"]', '[\n  "é\\n\\"",\n  "\\u0001"\n]'],
    ['{"__proto__": 1}', '{\n  "__proto__": 1\n}'],
    ['[]', '[]'],
    ['"text"', undefined],
    ['42', undefined],
    ["{'a': 1}", undefined],
    ['[1,]', undefined],
    ['{"a": NaN}', undefined],
    ['[1] // note', undefined],
  ])('%j gives %j', (input, expected) => {
    expect(prettifyJson(input)).toBe(expected);
  });
});
