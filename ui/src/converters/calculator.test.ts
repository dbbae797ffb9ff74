import { describe, expect, it } from 'vitest';
import { calculate, formatCalcResult } from './calculator';

function written(text: string): string | undefined {
  const value = calculate(text);
  return value === undefined ? undefined : formatCalcResult(value);
}

describe('calculator', () => {
  it.each([
    // precedence, associativity and the power operator
    ['2^10', '1024'],
    ['2^3^2', '512'],
    ['2**3', '8'],
    ['2 ^ 3', '8'],
    ['1+2*3-4/2', '5'],
    ['10-4-3', '3'],
    ['(-2)^2', '4'],
    ['-2^2', undefined],
    ['-(2)^2', undefined],
    ['2*-2^2', undefined],
    ['2^-2^2', undefined],
    ['-2*2^2', '-8'],
    ['2^-1', '0.5'],
    ['2 * * 3', undefined],
    // percent and remainder
    ['50%', '0.5'],
    ['200*15%', '30'],
    ['2.5%*4', '0.1'],
    ['7 % 4', '3'],
    ['-7 % 4', '-3'],
    ['5%2', undefined],
    ['5.%2', '1'],
    ['.5%+1', undefined],
    ['50%^2', '0.25'],
    ['7 % 0', undefined],
    // literals
    ['0.1+0.2', '0.3'],
    ['.5+5.', '5.5'],
    ['2026-12-25', '1989'],
    ['2026-01-05', undefined],
    ['0.5*0', '0'],
    ['1.2.3+1', undefined],
    ['1 2+3', undefined],
    // signs
    ['5', undefined],
    ['(5)', undefined],
    ['-5', '-5'],
    ['1--2', undefined],
    ['1 - -2', '3'],
    ['1++2', undefined],
    ['1 + +2', '3'],
    ['-+-2', '2'],
    // structure errors and things that are not arithmetic
    ['1+', undefined],
    ['(1+2', undefined],
    ['1+2)', undefined],
    ['()+1', undefined],
    ['2(3)+1', undefined],
    ['1//2', undefined],
    ['1e5+1', undefined],
    ['Math.PI*2', undefined],
    // values with no written form
    ['1/0', undefined],
    ['0/0', undefined],
    // the written form
    ['10/3', '3.3333'],
    ['0.00001*1', '0'],
    ['-0.00001*1', '0'],
    ['2.00005*1', '2'],
    ['0.03125*1', '0.0313'],
    ['-0.03125*1', '-0.0313'],
    ['-1/4', '-0.25'],
    ['10^20', '100000000000000000000'],
    ['10^21', '1e+21'],
    ['2^70', '1.1805916207174113e+21'],
    ['-(2^70)', '-1.1805916207174113e+21'],
    ['  3 *\t4  ', '12'],
  ])('%j gives %j', (input, expected) => {
    expect(written(input)).toBe(expected);
  });
});

describe('calculator on long input', () => {
  const depth = 50_000;
  it.each([
    ['nesting', '('.repeat(depth) + '1+1' + ')'.repeat(depth), 2],
    ['nesting left open', '('.repeat(depth) + '1+1', undefined],
    ['a long sum', '1+'.repeat(depth) + '1', depth + 1],
    ['a long run of signs', '- '.repeat(depth) + '1', 1],
    ['a tower of powers', '1^'.repeat(depth) + '2', 1],
    ['a long percentage', '1'.repeat(100_000) + '%', undefined],
    ['a number beyond the largest double', '9'.repeat(100_000) + '-1', undefined],
  ])('reads %s of 100 kB with a few steps per character', (_case, text, value) => {
    let steps = 0;
    expect(calculate(text, () => steps++)).toBe(value);
    expect(steps).toBeLessThanOrEqual(3 * text.length + 3);
  });
});
