// @vitest-environment node
import fc from 'fast-check';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { check, depth, digits, fuzz, long, longRuns, slowTestMs } from '../testing/arbitraries';
import { calculate, formatCalcResult } from './calculator';

type Operator = '+' | '-' | '*' | '/' | '%' | '**';
type Expr =
  | { kind: 'number'; text: string; parens: boolean; gap: string }
  | { kind: 'unary'; sign: '+' | '-'; operand: Expr; parens: boolean; gap: string }
  | { kind: 'binary'; operator: Operator; caret: boolean; left: Expr; right: Expr; parens: boolean; gap: string };

// Parentheses that the expression does not need, now and then; blanks of the kinds \s covers.
const extraParens = fc.nat(7).map((n) => n === 0);
const gap = fc.constantFrom('', '', '', ' ', '\t', '\u00a0');

// Literals as a person types them: no leading zeros, "5." and ".5", percents after a digit.
const literal = fc.oneof(
  fc.nat(99).map(String),
  fc.tuple(fc.nat(99), digits(3)).map(([whole, fraction]) => `${whole}.${fraction}`),
  digits(2).map((fraction) => `.${fraction}`),
  fc.nat(99).map((whole) => `${whole}.`),
  fc.nat(250).map((whole) => `${whole}%`),
  fc.tuple(fc.nat(99), digits(2)).map(([whole, fraction]) => `${whole}.${fraction}%`),
);

const { expr } = fc.letrec<{ expr: Expr }>((tie) => ({
  expr: fc.oneof(
    { maxDepth: 6, depthSize: 'small' },
    { weight: 3, arbitrary: fc.record({ kind: fc.constant('number'), text: literal, parens: extraParens, gap }) },
    fc.record({
      kind: fc.constant('unary'),
      sign: fc.constantFrom('+', '-'),
      operand: tie('expr'),
      parens: extraParens,
      gap,
    }),
    {
      weight: 2,
      arbitrary: fc.record({
        kind: fc.constant('binary'),
        operator: fc.constantFrom<Operator>('+', '-', '*', '/', '%', '**'),
        caret: fc.boolean(),
        left: tie('expr'),
        right: tie('expr'),
        parens: extraParens,
        gap,
      }),
    },
  ),
})) as { expr: fc.Arbitrary<Expr> };

/** Two tokens with a blank between them where their characters would otherwise run together. */
function join(left: string, blank: string, right: string): string {
  // "--" and "++" are refused; "5%" right after a digit is a percentage, not the remainder.
  const runTogether = (/[+-]$/.test(left) && left.at(-1) === right[0]) || (/\d$/.test(left) && right[0] === '%');
  return left + (blank === '' && runTogether ? ' ' : blank) + right;
}

const wrap = (text: string, blank: string): string => join(join('(', blank, text), blank, ')');

const isSum = (operator: Operator): boolean => operator === '+' || operator === '-';
const bareOperation = (side: Expr): side is Extract<Expr, { kind: 'binary' }> => side.kind === 'binary' && !side.parens;

// The school conventions, as a reader of the query expects them, each written as the case where
// an operand needs its parentheses:
// - under a power, a left operand that is anything but a plain number (a sign in front of a base
//   is ambiguous on paper, so "-2^2" is refused), and a right operand that is a bare operation
//   other than a power (powers group from the right: 2^3^2 is 2^9);
// - under a product, quotient or remainder, a bare sum on either side, and on the right any bare
//   operation but a power (the others group from the left: 8/4/2 is 1);
// - under a sum, a bare sum on the right;
// - under a sign, any bare operation.
function print(e: Expr): string {
  let text: string;
  if (e.kind === 'number') {
    text = e.text;
  } else if (e.kind === 'unary') {
    const operand = print(e.operand);
    text = join(e.sign, e.gap, bareOperation(e.operand) ? wrap(operand, e.gap) : operand);
  } else {
    let leftNeeds: boolean;
    let rightNeeds: boolean;
    if (e.operator === '**') {
      leftNeeds = e.left.kind !== 'number' && !e.left.parens;
      rightNeeds = bareOperation(e.right) && e.right.operator !== '**';
    } else if (!isSum(e.operator)) {
      leftNeeds = bareOperation(e.left) && isSum(e.left.operator);
      rightNeeds = bareOperation(e.right) && e.right.operator !== '**';
    } else {
      leftNeeds = false;
      rightNeeds = bareOperation(e.right) && isSum(e.right.operator);
    }
    const left = leftNeeds ? wrap(print(e.left), e.gap) : print(e.left);
    const right = rightNeeds ? wrap(print(e.right), e.gap) : print(e.right);
    text = join(join(left, e.gap, e.operator === '**' && e.caret ? '^' : e.operator), e.gap, right);
  }
  return e.parens ? wrap(text, e.gap) : text;
}

/** The reference: the tree evaluated directly, in the same floating-point operations. */
function valueOf(e: Expr): number {
  if (e.kind === 'number') return e.text.endsWith('%') ? Number(e.text.slice(0, -1)) / 100 : Number(e.text);
  if (e.kind === 'unary') return e.sign === '-' ? -valueOf(e.operand) : valueOf(e.operand);
  const left = valueOf(e.left);
  const right = valueOf(e.right);
  switch (e.operator) {
    case '+':
      return left + right;
    case '-':
      return left - right;
    case '*':
      return left * right;
    case '/':
      return left / right;
    case '%':
      return left % right;
    case '**':
      return Math.pow(left, right);
  }
}

/** What calculate must answer for a printed expression: only arithmetic with an operator, only finite values. */
function expected(text: string, value: number): number | undefined {
  return /[+\-*/^%]/.test(text) && Number.isFinite(value) ? value : undefined;
}

/**
 * The answer and the work it took. Each character is read once and yields at most one token;
 * each token puts at most one operator aside, applied or unwound once: the work stays within a
 * few steps per character, however the input is built.
 */
function measured(text: string): { value: number | undefined; steps: number } {
  let steps = 0;
  const value = calculate(text, () => steps++);
  return { value, steps };
}
const linear = (text: string, steps: number): void => {
  expect(steps, `${steps} steps for ${text.length} characters`).toBeLessThanOrEqual(3 * text.length + 3);
};

const calculatorAlphabet = '0123456789.+-*/^()% \t';

describe('calculator properties', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('agrees with a direct evaluation of generated expressions, without evaluating code', () => {
    const evalSpy = vi.spyOn(globalThis, 'eval');
    check(
      fc.property(expr, (e) => {
        const text = print(e);
        expect(calculate(text), text).toBe(expected(text, valueOf(e)));
      }),
      3000,
    );
    expect(evalSpy).not.toHaveBeenCalled();
  });

  it('answers a finite number or nothing for any text, and never throws', () => {
    check(
      fc.property(fuzz(calculatorAlphabet), (text) => {
        const value = calculate(text);
        if (value !== undefined) expect(Number.isFinite(value)).toBe(true);
      }),
    );
  });

  it('gives the same answer inside up to 100 000 pairs of parentheses, and none when one is missing', () => {
    check(
      fc.property(expr, depth, fc.constantFrom('none', 'open', 'close'), (e, n, missing) => {
        const text = print(e);
        const nested = '('.repeat(missing === 'open' ? n - 1 : n) + text + ')'.repeat(missing === 'close' ? n - 1 : n);
        const { value, steps } = measured(nested);
        expect(value).toBe(missing === 'none' ? expected(text, valueOf(e)) : undefined);
        linear(nested, steps);
      }),
      longRuns,
    );
  }, slowTestMs);

  it('reads up to 100 000 signs in a row', () => {
    const signChar = fc.constantFrom('+', '-');
    check(
      fc.property(fc.array(signChar, { minLength: 1, maxLength: 8 }), depth, fc.nat(99), (pattern, count, n) => {
        const times = Math.ceil(count / pattern.length);
        const negative = (pattern.filter((sign) => sign === '-').length * times) % 2 === 1;
        const text = (pattern.join(' ') + ' ').repeat(times) + n;
        const { value, steps } = measured(text);
        expect(value).toBe(negative ? -n : n);
        linear(text, steps);
      }),
      longRuns,
    );
  }, slowTestMs);

  it('does linear work on long text over its alphabet', () => {
    check(
      fc.property(long(calculatorAlphabet), (text) => {
        const { value, steps } = measured(text);
        if (value !== undefined) expect(Number.isFinite(value)).toBe(true);
        linear(text, steps);
      }),
      longRuns,
    );
  }, slowTestMs);

  it('writes every finite value as a plain number within half a ten-thousandth, never "-0"', () => {
    check(
      fc.property(fc.double({ noNaN: true, noDefaultInfinity: true }), (value) => {
        const written = formatCalcResult(value);
        expect(written).not.toBe('-0');
        if (Number.isInteger(value)) {
          expect(written).toMatch(/^-?(\d+|\d(\.\d+)?e\+\d+)$/);
          expect(Number(written) === value).toBe(true);
        } else {
          expect(written).toMatch(/^-?\d+(\.\d{1,4})?$/);
          expect(Math.abs(Number(written) - value)).toBeLessThanOrEqual(5e-5 + Math.abs(value) * Number.EPSILON);
        }
      }),
    );
  });
});
