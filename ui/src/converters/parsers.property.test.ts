// @vitest-environment node
// Property-based tests of the converters that read the query text. fast-check generates the
// inputs from a fixed seed, so a failure names its (shrunk) counterexample and replays the same
// way on every run. Node rather than the page's DOM: atob and Buffer are the references here.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { decodeBase64, encodeBase64 } from './base64';
import { calculate, formatCalcResult } from './calculator';
import { parseColor } from './color';
import { prettifyJson } from './json';
import { awkwardCharacters } from './seededRandom';
import { parseTimestamp } from './timestamp';
import { decodeUrlComponent, encodeUrlComponent } from './url';

const seed = 20261216;
/** Runs for the cheap properties; the long and deeply nested inputs have fewer. */
const runs = 1000;
const longRuns = 12;
const check = <T>(property: fc.IProperty<T>, numRuns = runs): void => fc.assert(property, { seed, numRuns });

// ---------------------------------------------------------------------------------------------
// Texts

/** Characters by UTF-16 code unit, so that a surrogate may come alone. */
const unitsOf = (alphabet: string): fc.Arbitrary<string> => fc.constantFrom(...alphabet.split(''));
const anyCodeUnit = fc.integer({ min: 0, max: 0xffff }).map((unit) => String.fromCharCode(unit));

/** Any text: well-formed full Unicode, any UTF-16 code units (lone surrogates), awkward characters. */
const anyText = fc.oneof(
  fc.string({ unit: 'binary', maxLength: 40 }),
  fc.string({ unit: anyCodeUnit, maxLength: 40 }),
  fc.string({ unit: unitsOf(awkwardCharacters), maxLength: 40 }),
);

/** Any text, and texts over a parser's own alphabet (where the near misses are). */
const fuzz = (alphabet: string): fc.Arbitrary<string> =>
  fc.oneof(anyText, fc.string({ unit: unitsOf(alphabet + awkwardCharacters), maxLength: 40 }));

/** 2 000 to 200 000 characters: a generated fragment repeated between a generated head and tail. */
const long = (alphabet: string): fc.Arbitrary<string> =>
  fc
    .tuple(
      fc.string({ unit: unitsOf(alphabet), maxLength: 8 }),
      fc.string({ unit: unitsOf(alphabet), minLength: 1, maxLength: 10 }),
      fc.integer({ min: 2_000, max: 20_000 }),
      fc.string({ unit: unitsOf(alphabet + awkwardCharacters), maxLength: 8 }),
    )
    .map(([head, fragment, times, tail]) => head + fragment.repeat(times) + tail);

/**
 * Runs a parser on one input of up to 200 000 characters; a call that is not linear (a quadratic
 * scan, catastrophic backtracking) takes minutes there, far beyond the limit.
 */
function timed<T>(parse: () => T): T {
  const started = performance.now();
  const result = parse();
  expect(performance.now() - started).toBeLessThan(5000);
  return result;
}

/** Depths of nesting up to 100 000: mostly shallow, a few deep ones, the deepest among them. */
const depth = fc.oneof(
  { weight: 3, arbitrary: fc.integer({ min: 1, max: 2_000 }) },
  fc.integer({ min: 2_000, max: 100_000 }),
  fc.constant(100_000),
);
/** The properties over inputs of 100 000 characters and more take a while. */
const slow = 20_000;

const blanks = fc.constantFrom('', ' ', '  ', '\t');

// ---------------------------------------------------------------------------------------------
// Calculator

type Operator = '+' | '-' | '*' | '/' | '%' | '**';
type Expr =
  | { kind: 'number'; text: string; parens: boolean; gap: string }
  | { kind: 'unary'; sign: '+' | '-'; operand: Expr; parens: boolean; gap: string }
  | { kind: 'binary'; operator: Operator; caret: boolean; left: Expr; right: Expr; parens: boolean; gap: string };

const levels: Record<Operator, number> = { '+': 1, '-': 1, '*': 2, '/': 2, '%': 2, '**': 4 };

// Parentheses that the expression does not need, now and then; blanks of the kinds \s covers.
const extraParens = fc.nat(7).map((n) => n === 0);
const gap = fc.constantFrom('', '', '', ' ', '\t', '\u00a0');
const digits = (max: number) => fc.string({ unit: fc.constantFrom(...'0123456789'), minLength: 1, maxLength: max });

// Literals as the calculator reads them: no leading zeros, "5." and ".5", percents after a digit.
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

// The calculator's own grammar: a sign binds tighter than * / % but looser than a power, a signed
// left operand of a power is refused ("-2^2"), the power is right-associative, the rest left.
function print(e: Expr): string {
  let text: string;
  if (e.kind === 'number') {
    text = e.text;
  } else if (e.kind === 'unary') {
    const operand = print(e.operand);
    text = join(e.sign, e.gap, e.operand.kind === 'binary' && !e.operand.parens ? wrap(operand, e.gap) : operand);
  } else {
    const own = levels[e.operator];
    const power = e.operator === '**';
    const binaryLevel = (side: Expr): number => (side.kind === 'binary' && !side.parens ? levels[side.operator] : 9);
    const leftNeeds = power ? e.left.kind !== 'number' && !e.left.parens : binaryLevel(e.left) < own;
    const rightNeeds = power ? binaryLevel(e.right) < own : binaryLevel(e.right) <= own;
    const left = leftNeeds ? wrap(print(e.left), e.gap) : print(e.left);
    const right = rightNeeds ? wrap(print(e.right), e.gap) : print(e.right);
    text = join(join(left, e.gap, power && e.caret ? '^' : e.operator), e.gap, right);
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
      return left ** right;
  }
}

/** What calculate must answer for a printed expression: only arithmetic with an operator, only finite values. */
function expected(text: string, value: number): number | undefined {
  return /[+\-*/^%]/.test(text) && Number.isFinite(value) ? value : undefined;
}

const calculatorAlphabet = '0123456789.+-*/^()% \t';

describe('calculator properties', () => {
  it('agrees with a reference evaluation of generated expressions', () => {
    check(
      fc.property(expr, (e) => {
        const text = print(e);
        expect(calculate(text)).toBe(expected(text, valueOf(e)));
      }),
      3000,
    );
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
        expect(timed(() => calculate(nested))).toBe(missing === 'none' ? expected(text, valueOf(e)) : undefined);
      }),
      longRuns,
    );
  }, slow);

  it('reads up to 100 000 signs in a row', () => {
    const signChar = fc.constantFrom('+', '-');
    check(
      fc.property(fc.array(signChar, { minLength: 1, maxLength: 8 }), depth, fc.nat(99), (pattern, count, n) => {
        const times = Math.ceil(count / pattern.length);
        const negative = (pattern.filter((sign) => sign === '-').length * times) % 2 === 1;
        expect(timed(() => calculate((pattern.join(' ') + ' ').repeat(times) + n))).toBe(negative ? -n : n);
      }),
      longRuns,
    );
  }, slow);

  it('stays linear on long text over its alphabet', () => {
    check(
      fc.property(long(calculatorAlphabet), (text) => {
        const value = timed(() => calculate(text));
        if (value !== undefined) expect(Number.isFinite(value)).toBe(true);
      }),
      longRuns,
    );
  }, slow);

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

// ---------------------------------------------------------------------------------------------
// Colour

const byte = fc.integer({ min: 0, max: 255 });
const channelsOf = (color: { r: number; g: number; b: number }) => [color.r, color.g, color.b];
/** A channel is right when it is the exact value rounded: within one half of a float reference. */
const closeTo = (actual: number[], exact: number[]): void => {
  actual.forEach((channel, index) => {
    expect(Math.abs(channel - exact[index]), `${actual} vs ${exact}`).toBeLessThanOrEqual(0.5 + 1e-9);
  });
};

function sectorReference(h: number, c: number, m: number): number[] {
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const sector = [
    [c, x, 0],
    [x, c, 0],
    [0, c, x],
    [0, x, c],
    [x, 0, c],
    [c, 0, x],
  ][Math.floor(h / 60)];
  return sector.map((value) => (value + m) * 255);
}

function hslReference(h: number, s: number, l: number): number[] {
  const c = (1 - Math.abs((2 * l) / 100 - 1)) * (s / 100);
  return sectorReference(h, c, l / 100 - c / 2);
}

function hsvReference(h: number, s: number, v: number): number[] {
  const c = (v / 100) * (s / 100);
  return sectorReference(h, c, v / 100 - c);
}

/** Up to three digits, now and then with leading zeros, as the patterns accept them. */
const typedNumber = fc.oneof(
  fc.integer({ min: 0, max: 999 }).map(String),
  fc.nat(99).map((n) => String(n).padStart(3, '0')),
);
const alphaText = fc.oneof(
  fc.constantFrom('0', '1', '.5', '1.5'),
  fc.tuple(fc.nat(9), digits(3)).map(([whole, fraction]) => `${whole}.${fraction}`),
);

interface Written {
  text: string;
  values: number[];
  alpha?: string;
}

/** name(a, b, c …[, alpha]) in any letter case, with the blanks, separators and "%" the patterns allow. */
function written(names: readonly string[], percents: readonly boolean[], withAlpha: boolean): fc.Arbitrary<Written> {
  const count = percents.length;
  return fc
    .record({
      name: fc.mixedCase(fc.constantFrom(...names)),
      values: fc.array(typedNumber, { minLength: count, maxLength: count }),
      signs: fc.array(fc.boolean(), { minLength: count, maxLength: count }),
      separators: fc.array(fc.constantFrom(', ', ',', ' ', ' , ', ',,', '\t'), { minLength: count, maxLength: count }),
      alpha: withAlpha ? fc.option(alphaText, { nil: undefined }) : fc.constant(undefined),
      beforeAlpha: fc.constantFrom(', ', ' / ', '/', ',', ' '),
      space: blanks,
      open: blanks,
      close: blanks,
    })
    .map(({ name, values, signs, separators, alpha, beforeAlpha, space, open, close }) => {
      const list = values.map(
        (value, i) => (i > 0 ? separators[i] : '') + value + (percents[i] && signs[i] ? '%' : ''),
      );
      const tail = alpha === undefined ? '' : beforeAlpha + alpha;
      return { text: `${name}${space}(${open}${list.join('')}${tail}${close})`, values: values.map(Number), alpha };
    });
}

/** The five written forms recomputed in floating point from the channels. */
function formsReference(r: number, g: number, b: number) {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const delta = max - min;
  let h = 0;
  if (delta > 0 && r === max) h = (60 * (g - b)) / delta + (g < b ? 360 : 0);
  else if (delta > 0 && g === max) h = (60 * (b - r)) / delta + 120;
  else if (delta > 0) h = (60 * (r - g)) / delta + 240;
  return {
    hsl: [h, delta === 0 ? 0 : (100 * delta) / (255 - Math.abs(max + min - 255)), (100 * (max + min)) / 510],
    hsv: [h, max === 0 ? 0 : (100 * delta) / max, (100 * max) / 255],
    cmyk: max === 0 ? [0, 0, 0, 100] : [...[r, g, b].map((c) => (100 * (max - c)) / max), (100 * (255 - max)) / 255],
  };
}

const numbersIn = (text: string): number[] => (text.match(/\d+(\.\d+)?/g) ?? []).map(Number);
const colorAlphabet = 'rgbahslcmykv#0123456789abcdefABCDEF(),/%. ';

describe('parseColor properties', () => {
  it('reads every hex form back to its channels, and the alpha of eight digits', () => {
    const form = fc.record({ hash: fc.boolean(), up: fc.boolean(), gap: blanks });
    check(
      fc.property(byte, byte, byte, fc.option(byte), form, (r, g, b, alpha, { hash, up, gap }) => {
        const hex = [r, g, b, ...(alpha === null ? [] : [alpha])].map((c) => c.toString(16).padStart(2, '0')).join('');
        const color = parseColor(gap + (hash ? '#' : '') + (up ? hex.toUpperCase() : hex) + gap);
        expect(color && channelsOf(color)).toEqual([r, g, b]);
        if (alpha === null) expect(color?.a).toBeUndefined();
        else expect(Math.abs((color?.a ?? NaN) - alpha / 255)).toBeLessThanOrEqual(0.005 + 1e-9);
      }),
    );
  });

  it('reads three hex digits as each digit doubled', () => {
    const nibble = fc.integer({ min: 0, max: 15 });
    check(
      fc.property(nibble, nibble, nibble, fc.boolean(), (r, g, b, hash) => {
        const color = parseColor((hash ? '#' : '') + [r, g, b].map((n) => n.toString(16)).join(''));
        expect(color && channelsOf(color)).toEqual([r * 17, g * 17, b * 17]);
      }),
    );
  });

  it('reads rgb() with its channels limited to 255 and the alpha as typed', () => {
    check(
      fc.property(written(['rgb', 'rgba'], [false, false, false], true), ({ text, values, alpha }) => {
        const color = parseColor(text);
        expect(color && channelsOf(color), text).toEqual(values.map((value) => Math.min(value, 255)));
        expect(color?.a, text).toBe(alpha === undefined ? undefined : parseFloat(alpha));
      }),
    );
  });

  it('reads hsl() as the rounded channels of the hue modulo 360 and percents up to 100', () => {
    check(
      fc.property(written(['hsl', 'hsla'], [false, true, true], true), ({ text, values: [h, s, l], alpha }) => {
        const color = parseColor(text);
        expect(color, text).toBeDefined();
        closeTo(channelsOf(color!), hslReference(h % 360, Math.min(s, 100), Math.min(l, 100)));
        expect(color?.a, text).toBe(alpha === undefined ? undefined : parseFloat(alpha));
      }),
    );
  });

  it('reads hsv() and cmyk() as the rounded channels', () => {
    check(
      fc.property(written(['hsv'], [false, true, true], false), ({ text, values: [h, s, v] }) => {
        const color = parseColor(text);
        expect(color, text).toBeDefined();
        closeTo(channelsOf(color!), hsvReference(h % 360, Math.min(s, 100), Math.min(v, 100)));
      }),
    );
    check(
      fc.property(written(['cmyk'], [true, true, true, true], false), ({ text, values }) => {
        const [c, m, y, k] = values.map((value) => Math.min(value, 100) / 100);
        const color = parseColor(text);
        expect(color, text).toBeDefined();
        closeTo(channelsOf(color!), [c, m, y].map((ink) => 255 * (1 - ink) * (1 - k)));
      }),
    );
  });

  it('writes every form of any channels rounded from the exact values, and reads hex and rgb back', () => {
    check(
      fc.property(byte, byte, byte, (r, g, b) => {
        const color = parseColor(`rgb(${r}, ${g}, ${b})`);
        expect(color).toBeDefined();
        const { hex, rgb, hsl, hsv, cmyk } = color!;
        expect(hex).toBe('#' + [r, g, b].map((c) => c.toString(16).padStart(2, '0')).join('').toUpperCase());
        expect(rgb).toBe(`rgb(${r}, ${g}, ${b})`);
        expect(channelsOf(parseColor(hex)!)).toEqual([r, g, b]);
        const reference = formsReference(r, g, b);
        closeTo(numbersIn(hsl), reference.hsl);
        closeTo(numbersIn(hsv), reference.hsv);
        closeTo(numbersIn(cmyk), reference.cmyk);
        // The hue is a whole number of degrees from 0 to 360 (359.5 and up is written 360).
        for (const form of [hsl, hsv]) expect(numbersIn(form)[0]).toBeLessThanOrEqual(360);
      }),
    );
  });

  it('answers a well-formed colour or nothing for any text, and never throws', () => {
    const hexForm = /^#[0-9A-F]{6}$/;
    check(
      fc.property(fuzz(colorAlphabet + 'RGBHSLCMYKV'), (text) => {
        const color = parseColor(text);
        if (color === undefined) return;
        const channels = channelsOf(color);
        for (const channel of channels) expect(Number.isInteger(channel) && channel >= 0 && channel <= 255).toBe(true);
        expect(color.hex).toMatch(hexForm);
        expect(channelsOf(parseColor(color.hex)!)).toEqual(channels);
        if (color.a !== undefined) expect(Number.isFinite(color.a) && color.a >= 0).toBe(true);
      }),
    );
  });

  it('stays linear on long text over its alphabet', () => {
    const prefixes = fc.constantFrom('', '#', 'rgb(', 'rgba(1,2,3,', 'hsl(', 'cmyk(', 'hsv(1 ');
    check(
      fc.property(prefixes, long('0123456789abcdef(),/%. \t'), (prefix, text) => {
        timed(() => parseColor(prefix + text));
      }),
      longRuns,
    );
  }, slow);
});

// ---------------------------------------------------------------------------------------------
// Timestamps

const now = Date.UTC(2026, 11, 16, 11, 0, 0, 250);
const maxTime = 8.64e15;
const dayMs = 86_400_000;
/** 400 Gregorian years are exactly 146 097 days. */
const cycleMs = 146_097 * dayMs;

interface Fields {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
  millisecond: number;
}

/** The UTC calendar fields of any time, even one outside the range of a Date. */
function utcFields(time: number): Fields {
  const cycles = Math.trunc(time / cycleMs);
  const date = new Date(time - cycles * cycleMs);
  return {
    year: date.getUTCFullYear() + 400 * cycles,
    month: date.getUTCMonth() + 1,
    day: date.getUTCDate(),
    hour: date.getUTCHours(),
    minute: date.getUTCMinutes(),
    second: date.getUTCSeconds(),
    millisecond: date.getUTCMilliseconds(),
  };
}

function localFields(date: Date): Fields {
  return {
    year: date.getFullYear(),
    month: date.getMonth() + 1,
    day: date.getDate(),
    hour: date.getHours(),
    minute: date.getMinutes(),
    second: date.getSeconds(),
    millisecond: date.getMilliseconds(),
  };
}

/**
 * The local wall clock at the time, cut to whole minutes or seconds. Local offsets of the past
 * have seconds of their own (New York's mean time was 4:56:02 behind), so the wall clock is cut,
 * not the instant; a wall clock that was skipped over is not generated.
 */
function localWallClock(time: number, step: number): Fields {
  const wallClock = localFields(new Date(time));
  const dropped = (wallClock.second * 1000 + wallClock.millisecond) % step;
  const cut = localFields(new Date(time - dropped));
  fc.pre(cut.minute === wallClock.minute && cut.hour === wallClock.hour && cut.day === wallClock.day);
  return cut;
}

const two = (n: number): string => String(n).padStart(2, '0');

/** Four digits where they suffice (unless `wide`), otherwise six with a sign. */
function writeYear(year: number, wide: boolean): string {
  if (!wide && year >= 0 && year <= 9999) return String(year).padStart(4, '0');
  return (year < 0 ? '-' : '+') + String(Math.abs(year)).padStart(6, '0');
}

type Precision = 'minute' | 'second' | 'millisecond';
const precisionMs: Record<Precision, number> = { minute: 60_000, second: 1000, millisecond: 1 };

interface Style {
  precision: Precision;
  wide: boolean;
  separator: string;
  /** Fraction digits past the milliseconds, which are cut off. */
  extraDigits: string;
}

const style: fc.Arbitrary<Style> = fc.record({
  precision: fc.constantFrom<Precision>('minute', 'second', 'millisecond'),
  wide: fc.boolean(),
  separator: fc.constantFrom('T', 't', ' '),
  extraDigits: fc.oneof(fc.constant(''), digits(6)),
});

function writeDateTime(f: Fields, { precision, wide, separator, extraDigits }: Style): string {
  let text = `${writeYear(f.year, wide)}-${two(f.month)}-${two(f.day)}${separator}${two(f.hour)}:${two(f.minute)}`;
  if (precision !== 'minute') text += `:${two(f.second)}`;
  if (precision === 'millisecond') text += `.${String(f.millisecond).padStart(3, '0')}${extraDigits}`;
  return text;
}

/** Any instant a Date can hold; fast-check leans towards the two ends of the range. */
const instant = fc.date({ noInvalidDate: true }).map((date) => date.getTime());
const truncate = (time: number, step: number): number => Math.floor(time / step) * step;

/** An offset from UTC as written after a time, and its value in milliseconds. */
const offset = fc
  .record({
    negative: fc.boolean(),
    hours: fc.integer({ min: 0, max: 23 }),
    minutes: fc.integer({ min: 0, max: 59 }),
    colon: fc.boolean(),
    zulu: fc.constantFrom('', 'Z', 'z'),
  })
  .map(({ negative, hours, minutes, colon, zulu }) => {
    if (zulu !== '') return { text: zulu, ms: 0 };
    return {
      text: `${negative ? '-' : '+'}${two(hours)}${colon ? ':' : ''}${two(minutes)}`,
      ms: (negative ? -1 : 1) * (hours * 60 + minutes) * 60_000,
    };
  });

/** What every answer must satisfy: one instant within the range, in consistent forms. */
function expectConsistent(result: ReturnType<typeof parseTimestamp>): void {
  if (result === undefined) return;
  const ms = Number(result.epochMs);
  expect(String(ms)).toBe(result.epochMs);
  expect(Number.isInteger(ms) && Math.abs(ms) <= maxTime).toBe(true);
  expect(result.epochSec).toBe(String(Math.floor(ms / 1000)));
  expect(result.iso).toBe(new Date(ms).toISOString());
  expect(result.utcTime).toBe(new Date(ms).toUTCString());
  expect(typeof result.localTime).toBe('string');
  expect(typeof result.relative).toBe('string');
}

describe('parseTimestamp properties', () => {
  it('reads ten digits as Unix seconds and thirteen as milliseconds', () => {
    check(
      fc.property(fc.bigInt(0n, 9_999_999_999n), blanks, (seconds, blank) => {
        const result = parseTimestamp(blank + String(seconds).padStart(10, '0') + blank, now);
        expect(result?.epochMs).toBe(String(Number(seconds) * 1000));
        expect(result?.epochSec).toBe(String(seconds));
        expectConsistent(result);
      }),
    );
    check(
      fc.property(fc.bigInt(0n, 9_999_999_999_999n), blanks, (ms, blank) => {
        const result = parseTimestamp(blank + String(ms).padStart(13, '0') + blank, now);
        expect(result?.epochMs).toBe(String(ms));
        expectConsistent(result);
      }),
    );
  });

  it('reads back the ISO form the engine writes for any instant', () => {
    check(
      fc.property(instant, (time) => {
        const iso = new Date(time).toISOString();
        expect(parseTimestamp(iso, now)?.iso).toBe(iso);
      }),
    );
  });

  it('reads a date alone as its midnight UTC', () => {
    check(
      fc.property(instant, fc.boolean(), (time, wide) => {
        const midnight = truncate(time, dayMs);
        const f = utcFields(midnight);
        const text = `${writeYear(f.year, wide)}-${two(f.month)}-${two(f.day)}`;
        expect(parseTimestamp(text, now)?.epochMs, text).toBe(String(midnight));
      }),
    );
  });

  it('reads a date and time with any offset as the instant it names', () => {
    check(
      fc.property(instant, offset, style, (time, zone, writing) => {
        const exact = truncate(time, precisionMs[writing.precision]);
        // The wall clock of the instant at that offset, which may lie outside a Date's range.
        const text = writeDateTime(utcFields(exact + zone.ms), writing) + zone.text;
        expect(parseTimestamp(text, now)?.epochMs, text).toBe(String(exact));
      }),
      3000,
    );
  });

  it('reads a date and time without an offset as that wall-clock time here', () => {
    check(
      fc.property(instant, style, (time, writing) => {
        const wallClock = localWallClock(time, precisionMs[writing.precision]);
        const text = writeDateTime(wallClock, writing);
        const result = parseTimestamp(text, now);
        expect(result, text).toBeDefined();
        // In a repeated hour either instant has that wall clock.
        expect(localFields(new Date(Number(result!.epochMs))), text).toEqual(wallClock);
      }),
    );
  });

  it('reads year-first slash dates as local wall-clock times', () => {
    const years = { min: new Date('0000-01-02T00:00:00Z'), max: new Date('9999-12-30T00:00:00Z'), noInvalidDate: true };
    check(
      fc.property(fc.date(years), fc.boolean(), fc.constantFrom(' ', 'T'), (date, seconds, separator) => {
        const f = localWallClock(date.getTime(), seconds ? 1000 : 60_000);
        const text =
          `${String(f.year).padStart(4, '0')}/${f.month}/${f.day}${separator}${f.hour}:${two(f.minute)}` +
          (seconds ? `:${two(f.second)}` : '');
        const result = parseTimestamp(text, now);
        expect(result, text).toBeDefined();
        expect(localFields(new Date(Number(result!.epochMs))), text).toEqual(f);
      }),
    );
  });

  it('takes the words for now in any letter case as the instant given', () => {
    check(
      fc.property(fc.mixedCase(fc.constantFrom('now', 'time', 'today', 'epoch')), instant, blanks, (word, at, gap) => {
        expect(parseTimestamp(gap + word + gap, at)?.epochMs).toBe(String(at));
      }),
    );
  });

  it('answers one consistent instant or nothing for any text, and never throws', () => {
    check(
      fc.property(fuzz('0123456789-/:.+TZtz '), (text) => {
        expectConsistent(parseTimestamp(text, now));
      }),
    );
  });

  it('stays linear on long text over its alphabet', () => {
    const heads = fc.constantFrom('', '2026-', '+275760-09-13T', '2026/1/1 ');
    check(
      fc.property(heads, long('0123456789-/:.+TZ '), (head, text) => {
        expectConsistent(timed(() => parseTimestamp(head + text, now)));
      }),
      longRuns,
    );
  }, slow);
});

// ---------------------------------------------------------------------------------------------
// Base64

/** What atob gives for the text, read as UTF-8 when it is UTF-8 and one character per byte otherwise. */
function atobReference(text: string): string | undefined {
  let binary: string;
  try {
    binary = atob(text);
  } catch {
    return undefined;
  }
  const bytes = Uint8Array.from(binary, (character) => character.charCodeAt(0));
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return binary;
  }
}

/** The text as its UTF-8 bytes carry it: every lone surrogate becomes U+FFFD. */
const wellFormed = (text: string): string =>
  new TextDecoder('utf-8', { ignoreBOM: true }).decode(new TextEncoder().encode(text));

const base64Alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=';

describe('Base64 properties', () => {
  it('decodes what it encodes, for any well-formed text and any ASCII blanks in the code', () => {
    const text = fc.oneof(fc.string({ unit: 'binary' }), fc.string({ unit: 'binary' }).map((s) => '\ufeff' + s));
    const asciiBlank = fc.constantFrom(' ', '\t', '\n', '\r', '\f');
    check(
      fc.property(text, fc.array(fc.tuple(fc.nat(), asciiBlank), { maxLength: 4 }), (plain, blanksAt) => {
        let code = encodeBase64(plain);
        for (const [at, blank] of blanksAt) {
          const i = at % (code.length + 1);
          code = code.slice(0, i) + blank + code.slice(i);
        }
        expect(decodeBase64(code)).toBe(plain);
      }),
    );
  });

  it('encodes as Node does, lone surrogates included', () => {
    check(
      fc.property(anyText, (text) => {
        expect(encodeBase64(text)).toBe(Buffer.from(text, 'utf8').toString('base64'));
        expect(decodeBase64(encodeBase64(text))).toBe(wellFormed(text));
      }),
    );
  });

  it('decodes any text as atob does, after trimming', () => {
    const near = fc.string({ unit: unitsOf(base64Alphabet + ' \t\n\r\f\v-_.\u00a0'), maxLength: 24 });
    const valid = fc.uint8Array({ maxLength: 24 }).map((bytes) => Buffer.from(bytes).toString('base64'));
    const unpadded = valid.map((code) => code.replace(/=+$/, ''));
    check(
      fc.property(fc.oneof(anyText, near, valid, unpadded), (text) => {
        expect(decodeBase64(text)).toBe(atobReference(text.trim()));
      }),
    );
  });

  it('stays linear on long text', () => {
    check(
      fc.property(long(base64Alphabet + ' \n'), (text) => {
        expect(timed(() => decodeBase64(text))).toBe(atobReference(text.trim()));
      }),
      longRuns,
    );
  }, slow);
});

// ---------------------------------------------------------------------------------------------
// URL components

describe('URL component properties', () => {
  it('decodes what it encodes, lone surrogates as U+FFFD, into unreserved characters and escapes only', () => {
    check(
      fc.property(anyText, (text) => {
        const encoded = encodeUrlComponent(text);
        expect(encoded).toMatch(/^(?:[A-Za-z0-9\-_.!~*'()]|%[0-9A-F]{2})*$/);
        expect(decodeUrlComponent(encoded)).toBe(wellFormed(text));
      }),
    );
  });

  it('decodes any text without throwing, and leaves text without escapes alone', () => {
    const hexish = unitsOf('0123456789ABCDEFabcdefgz%');
    const escape = fc.tuple(hexish, hexish).map(([high, low]) => `%${high}${low}`);
    const escapes = fc.array(fc.oneof(escape, anyText), { maxLength: 6 }).map((parts) => parts.join(''));
    check(
      fc.property(fc.oneof(anyText, escapes), (text) => {
        const decoded = decodeUrlComponent(text);
        expect(typeof decoded).toBe('string');
        if (!text.includes('%')) expect(decoded).toBe(text);
        // What it decodes, it decodes to the text the escapes spell.
        if (decoded !== text) expect(decodeUrlComponent(encodeUrlComponent(decoded))).toBe(wellFormed(decoded));
      }),
    );
  });
});

// ---------------------------------------------------------------------------------------------
// JSON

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
        const pretty = timed(() => prettifyJson(text));
        if (missing === 1) expect(pretty).toBeUndefined();
        else if (pretty !== undefined) expect(compact(pretty)).toBe(text);
      }),
      longRuns,
    );
  }, slow);
});
