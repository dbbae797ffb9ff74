import { afterEach, describe, expect, it, vi } from 'vitest';
import { calculate, formatCalcResult } from './calculator';
import { type Random, seededRandom } from './seededRandom';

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

// An expression tree, printed with random spacing and optional extra parentheses, and evaluated
// directly: the parser must agree with the tree on every printing.
type Expr =
  | { kind: 'number'; text: string; value: number }
  | { kind: 'unary'; sign: '+' | '-'; operand: Expr }
  | { kind: 'binary'; operator: '+' | '-' | '*' | '/' | '%' | '**'; left: Expr; right: Expr };

function randomNumber(random: Random): Expr {
  const whole = String(random.int(100));
  const text = random.pick([whole, `${whole}.${random.int(100)}`, `.${random.int(10)}5`, `${whole}%`]);
  const value = text.endsWith('%') ? Number(text.slice(0, -1)) / 100 : Number(text);
  return { kind: 'number', text, value };
}

function randomExpr(random: Random, depth: number): Expr {
  const choice = depth <= 0 ? 0 : random.int(4);
  if (choice === 0) return randomNumber(random);
  if (choice === 1) return { kind: 'unary', sign: random.pick(['+', '-'] as const), operand: randomExpr(random, depth - 1) };
  const operator = random.pick(['+', '-', '*', '/', '%', '**'] as const);
  return { kind: 'binary', operator, left: randomExpr(random, depth - 1), right: randomExpr(random, depth - 1) };
}

function level(expr: Expr): number {
  if (expr.kind === 'number') return 5;
  if (expr.kind === 'unary') return 3;
  return { '+': 1, '-': 1, '*': 2, '/': 2, '%': 2, '**': 4 }[expr.operator];
}

function valueOf(expr: Expr): number {
  if (expr.kind === 'number') return expr.value;
  if (expr.kind === 'unary') return expr.sign === '-' ? -valueOf(expr.operand) : valueOf(expr.operand);
  const left = valueOf(expr.left);
  const right = valueOf(expr.right);
  switch (expr.operator) {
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

function join(random: Random, left: string, right: string): string {
  // Blanks are optional between tokens, except where they keep two tokens apart: "- -", "5 %".
  const needed = /[+-]$/.test(left) && left.at(-1) === right[0];
  const percentAfterDigit = /\d$/.test(left) && right.startsWith('%');
  const blanks = needed || percentAfterDigit ? ' ' : random.pick(['', '', ' ', '  ', '\t']);
  return left + blanks + right;
}

function print(random: Random, expr: Expr): string {
  const wrap = (child: Expr, needsParentheses: boolean): string => {
    const text = print(random, child);
    return needsParentheses || random.int(8) === 0 ? join(random, join(random, '(', text), ')') : text;
  };
  if (expr.kind === 'number') return expr.text;
  if (expr.kind === 'unary') return join(random, expr.sign, wrap(expr.operand, level(expr.operand) < 5));
  const own = level(expr);
  const power = expr.operator === '**';
  const left = wrap(expr.left, level(expr.left) < own || (power && level(expr.left) <= own));
  const right = wrap(expr.right, level(expr.right) < own || (!power && level(expr.right) === own));
  const operator = power ? random.pick(['**', '^']) : expr.operator;
  return join(random, join(random, left, operator), right);
}

describe('calculator properties', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('agrees with the expression it was printed from, without evaluating code', () => {
    const evalSpy = vi.spyOn(globalThis, 'eval');
    const random = seededRandom(20261216);
    for (let i = 0; i < 3000; i++) {
      const expr = randomExpr(random, random.int(6));
      const text = print(random, expr);
      const expected = valueOf(expr);
      const hasOperator = /[+\-*/^%]/.test(text);
      expect(calculate(text), text).toBe(hasOperator && Number.isFinite(expected) ? expected : undefined);
    }
    expect(evalSpy).not.toHaveBeenCalled();
  });

  it('never throws on arbitrary text over its own alphabet', () => {
    const random = seededRandom(7);
    for (let i = 0; i < 5000; i++) {
      const text = random.text('0123456789.+-*/^()% \t', 24);
      expect(() => calculate(text), text).not.toThrow();
    }
  });

  it('handles 100 kB of nesting or repetition in linear time', () => {
    const depth = 50_000;
    const cases: Array<[string, number | undefined]> = [
      ['('.repeat(depth) + '1+1' + ')'.repeat(depth), 2],
      ['('.repeat(depth) + '1+1', undefined],
      ['1+'.repeat(depth) + '1', depth + 1],
      ['- '.repeat(depth) + '1', 1],
      ['1^'.repeat(depth) + '2', 1],
      ['1'.repeat(100_000) + '%', undefined],
      ['9'.repeat(100_000) + '-1', undefined],
    ];
    const started = performance.now();
    for (const [text, expected] of cases) expect(calculate(text)).toBe(expected);
    expect(performance.now() - started).toBeLessThan(2000);
  });
});
