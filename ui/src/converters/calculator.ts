// Arithmetic typed into the search field. The text is tokenized and evaluated by an
// operator-precedence parser with explicit stacks: no string ever becomes code, and deeply
// nested input cannot exhaust the call stack.

const allowedCharacters = /^[\d\s+\-*/^().%]+$/;
const operatorCharacter = /[+\-*/^%]/;
const whitespace = /\s/;

type BinaryOperator = '+' | '-' | '*' | '/' | '%' | '**';

type Token =
  | { kind: 'number'; value: number }
  | { kind: 'operator'; operator: BinaryOperator }
  | { kind: 'open' }
  | { kind: 'close' };

type PendingOperator =
  | { kind: 'open' }
  | { kind: 'unary'; negate: boolean }
  | { kind: 'binary'; operator: BinaryOperator };

const unaryPrecedence = 3;
const precedence: Record<BinaryOperator, number> = { '+': 1, '-': 1, '*': 2, '/': 2, '%': 2, '**': 4 };

function isDigit(character: string | undefined): boolean {
  return character !== undefined && character >= '0' && character <= '9';
}

/** Called once per unit of work: per character read and per operator applied or unwound. */
type Step = () => void;

function tokenize(source: string, step: Step): Token[] | undefined {
  const tokens: Token[] = [];
  let i = 0;
  while (i < source.length) {
    step();
    const character = source[i];
    if (whitespace.test(character)) {
      i++;
    } else if (isDigit(character) || (character === '.' && isDigit(source[i + 1]))) {
      const start = i;
      while (isDigit(source[i])) {
        step();
        i++;
      }
      const integerDigits = i - start;
      if (source[i] === '.') {
        i++;
        while (isDigit(source[i])) {
          step();
          i++;
        }
      }
      // 0 alone is fine, but 007 is not a number anyone means.
      if (integerDigits > 1 && character === '0') return undefined;
      let value = Number(source.slice(start, i));
      // A percent sign straight after a digit means "per hundred"; after anything else it is the
      // remainder operator. ".5%" has no integer digits to carry the percentage and is rejected.
      if (source[i] === '%' && isDigit(source[i - 1])) {
        if (integerDigits === 0) return undefined;
        value /= 100;
        i++;
      }
      tokens.push({ kind: 'number', value });
    } else if (character === '+' || character === '-') {
      // "++" and "--" are increment and decrement, never two signs.
      if (source[i + 1] === character) return undefined;
      tokens.push({ kind: 'operator', operator: character });
      i++;
    } else if (character === '*') {
      const power = source[i + 1] === '*';
      tokens.push({ kind: 'operator', operator: power ? '**' : '*' });
      i += power ? 2 : 1;
    } else if (character === '/' || character === '%') {
      tokens.push({ kind: 'operator', operator: character });
      i++;
    } else if (character === '(' || character === ')') {
      tokens.push({ kind: character === '(' ? 'open' : 'close' });
      i++;
    } else {
      return undefined;
    }
  }
  return tokens;
}

function apply(operator: BinaryOperator, left: number, right: number): number {
  switch (operator) {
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
      return left ** right;
  }
}

function evaluate(tokens: Token[], step: Step): number | undefined {
  const values: number[] = [];
  const pending: PendingOperator[] = [];

  // The state machine below guarantees enough values for every operator it reduces.
  const reduceTop = (): void => {
    step();
    const top = pending.pop();
    if (top?.kind === 'unary') {
      const operand = values.pop() as number;
      values.push(top.negate ? -operand : operand);
    } else if (top?.kind === 'binary') {
      const right = values.pop() as number;
      const left = values.pop() as number;
      values.push(apply(top.operator, left, right));
    }
  };
  const topBindsAtLeast = (level: number): boolean => {
    const top = pending[pending.length - 1];
    if (top === undefined || top.kind === 'open') return false;
    return (top.kind === 'unary' ? unaryPrecedence : precedence[top.operator]) >= level;
  };

  let expectOperand = true;
  for (const token of tokens) {
    step();
    if (expectOperand) {
      if (token.kind === 'number') {
        values.push(token.value);
        expectOperand = false;
      } else if (token.kind === 'open') {
        pending.push(token);
      } else if (token.kind === 'operator' && (token.operator === '+' || token.operator === '-')) {
        pending.push({ kind: 'unary', negate: token.operator === '-' });
      } else {
        return undefined;
      }
    } else if (token.kind === 'operator') {
      if (token.operator === '**') {
        // -2**2 is ambiguous on paper, so a signed left operand of a power is refused;
        // (-2)**2 and 2**-2 are fine. Power is right-associative: nothing is reduced.
        if (pending[pending.length - 1]?.kind === 'unary') return undefined;
      } else {
        while (topBindsAtLeast(precedence[token.operator])) reduceTop();
      }
      pending.push({ kind: 'binary', operator: token.operator });
      expectOperand = true;
    } else if (token.kind === 'close') {
      while (pending.length > 0 && pending[pending.length - 1].kind !== 'open') reduceTop();
      if (pending.pop() === undefined) return undefined;
    } else {
      return undefined;
    }
  }
  if (expectOperand) return undefined;
  while (pending.length > 0) {
    if (pending[pending.length - 1].kind === 'open') return undefined;
    reduceTop();
  }
  return values[0];
}

/**
 * The value of an arithmetic query, or undefined when the text is not one or has no finite value.
 * `onStep` lets a test count the parser's work instead of timing it.
 */
export function calculate(text: string, onStep: Step = () => {}): number | undefined {
  const source = text.trim();
  if (!allowedCharacters.test(source) || !/\d/.test(source) || !operatorCharacter.test(source)) {
    return undefined;
  }
  const tokens = tokenize(source.replaceAll('^', '**'), onStep);
  const value = tokens && evaluate(tokens, onStep);
  return value !== undefined && Number.isFinite(value) ? value : undefined;
}

/** The written form of a calculation result: what is shown and what is copied. */
export function formatCalcResult(value: number): string {
  // Integers read best in full; from 10^21 on the engine's own form switches to "e+".
  if (Number.isInteger(value)) return String(value);
  // toFixed rounds the exact binary value, ties away from zero, so 2.00005 (really just below the
  // tie) stays 2 where scaling by 10^4 first would give 2.0001.
  // A value that is not an integer is below 2^53, so the engine writes it with a point and four
  // decimals, whose trailing zeros are dropped.
  const [whole, decimals] = value.toFixed(4).split('.');
  let kept = decimals;
  while (kept.endsWith('0')) kept = kept.slice(0, -1);
  const fixed = kept === '' ? whole : `${whole}.${kept}`;
  return fixed === '-0' ? '0' : fixed;
}
