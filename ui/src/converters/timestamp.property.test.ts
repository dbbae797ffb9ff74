// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { blanks, check, digits, fuzz, long, longRuns, slowTestMs } from '../testing/arbitraries';
import { parseTimestamp } from './timestamp';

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

  // The patterns are checked for backtracking by the linter; here the answers for long input.
  it('answers one consistent instant or nothing for long text', () => {
    const heads = fc.constantFrom('', '2026-', '+275760-09-13T', '2026/1/1 ');
    check(
      fc.property(heads, long('0123456789-/:.+TZ '), (head, text) => {
        expectConsistent(parseTimestamp(head + text, now));
      }),
      longRuns,
    );
  }, slowTestMs);
});
