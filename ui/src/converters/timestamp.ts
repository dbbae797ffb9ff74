// Instants typed into the search field: a few words for "now", Unix seconds and milliseconds, and
// date-time texts. Date texts are read by our own parser rather than the engine's, whose lenient
// fallbacks differ between engines and would turn stray words with a dash into dates.
import { formatRelativeTime } from './relativeTime';

export interface Instant {
  localTime: string;
  utcTime: string;
  iso: string;
  epochSec: string;
  epochMs: string;
  relative: string;
}

const wordsForNow = new Set(['now', 'time', 'today', 'epoch']);

// The ECMAScript date-time string format (years of four digits or six with a sign; month and day
// optional; time after "T" with optional seconds and fraction; offset "Z" or ±HH:mm), also with a
// blank in place of "T", any number of fraction digits and offsets without the colon.
const isoPattern =
  /^([+-]\d{6}|\d{4})(?:-(\d{2})(?:-(\d{2}))?)?(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?(Z|[+-]\d{2}:?\d{2})?)?$/i;
// Year first with slashes, read as local time. Day-first and month-first forms are ambiguous
// across locales and are not dates here.
const slashPattern = /^(\d{4})\/(\d{1,2})\/(\d{1,2})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2}))?)?$/i;

// The largest distance from the epoch a date can have, in milliseconds.
const maxTime = 8.64e15;

interface Fields {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
  millisecond: number;
}

function daysInMonth(year: number, month: number): number {
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  return [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1];
}

function validFields(f: Fields): boolean {
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month)) return false;
  // 24:00 is the end of the day, allowed only exactly.
  if (f.hour === 24) return f.minute === 0 && f.second === 0 && f.millisecond === 0;
  return f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

// 400 Gregorian years are exactly 146 097 days.
const cycleMs = 146_097 * 86_400_000;

// setFullYear and setUTCFullYear, unlike the Date constructor, take years 0 to 99 as written.
// The fields are read in the first 400 years, whole cycles added after: a wall clock outside a
// date's range can still name an instant within it ("+275760-09-13T00:30+01:00"). The caller
// limits the sum to the range.
function utcTime(f: Fields): number {
  const cycles = Math.floor(f.year / 400);
  const date = new Date(0);
  date.setUTCFullYear(f.year - cycles * 400, f.month - 1, f.day);
  return date.setUTCHours(f.hour, f.minute, f.second, f.millisecond) + cycles * cycleMs;
}

// The date is set at a time of day that keeps it within range on the range's first and last days
// whatever the local offset then (mean solar time, in most zones, before the first transition):
// the day's last millisecond before year 0, its first after.
function localTime(f: Fields): number {
  const date = new Date(0);
  if (f.year < 0) date.setHours(23, 59, 59, 999);
  else date.setHours(0, 0, 0, 0);
  date.setFullYear(f.year, f.month - 1, f.day);
  return date.setHours(f.hour, f.minute, f.second, f.millisecond);
}

const number = (text: string | undefined, fallback: number): number =>
  text === undefined ? fallback : Number(text);

function parseIso(text: string): number | undefined {
  const match = isoPattern.exec(text);
  if (!match) return undefined;
  const [, yearText, month, day, hour, minute, second, fraction, offset] = match;
  if (yearText === '-000000') return undefined;
  const fields: Fields = {
    year: Number(yearText),
    month: number(month, 1),
    day: number(day, 1),
    hour: number(hour, 0),
    minute: number(minute, 0),
    second: number(second, 0),
    // Digits beyond milliseconds are cut off, not rounded.
    millisecond: fraction === undefined ? 0 : Number(fraction.slice(0, 3).padEnd(3, '0')),
  };
  if (!validFields(fields)) return undefined;
  // Date-only forms are midnight UTC; date-time forms without an offset are local time.
  if (hour === undefined) return utcTime(fields);
  if (offset === undefined) return localTime(fields);
  if (offset.toUpperCase() === 'Z') return utcTime(fields);
  const offsetHours = Number(offset.slice(1, 3));
  const offsetMinutes = Number(offset.slice(-2));
  if (offsetHours > 23 || offsetMinutes > 59) return undefined;
  const sign = offset[0] === '-' ? -1 : 1;
  return utcTime(fields) - sign * (offsetHours * 60 + offsetMinutes) * 60_000;
}

function parseSlashDate(text: string): number | undefined {
  const match = slashPattern.exec(text);
  if (!match) return undefined;
  const [, year, month, day, hour, minute, second] = match;
  const fields: Fields = {
    year: Number(year),
    month: Number(month),
    day: Number(day),
    hour: number(hour, 0),
    minute: number(minute, 0),
    second: number(second, 0),
    millisecond: 0,
  };
  return validFields(fields) ? localTime(fields) : undefined;
}

function readInstant(text: string, now: number): number | undefined {
  const trimmed = text.trim();
  const lower = trimmed.toLowerCase();
  if (wordsForNow.has(lower)) return now;
  if (/^\d{10}$/.test(lower)) return Number(lower) * 1000;
  if (/^\d{13}$/.test(lower)) return Number(lower);
  if ((lower.includes('-') || lower.includes('/')) && lower.length >= 8) {
    return parseIso(trimmed) ?? parseSlashDate(trimmed);
  }
  return undefined;
}

// Making a date formatter costs far more than using one, and the timestamp forms are rebuilt on
// every keystroke: keep one per locale.
const localTimeFormats = new Map<string | undefined, Intl.DateTimeFormat>();

function localTimeFormat(locale: string | undefined): Intl.DateTimeFormat {
  let format = localTimeFormats.get(locale);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, {
      weekday: 'short',
      year: 'numeric',
      month: 'short',
      day: 'numeric',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
      timeZoneName: 'short',
    });
    localTimeFormats.set(locale, format);
  }
  return format;
}

/**
 * The instant named by the text in all its written forms, or undefined when the text names none.
 * `now` is the instant meant by "now" and the reference for the relative form.
 */
export function parseTimestamp(text: string, now: number = Date.now(), locale?: string): Instant | undefined {
  const instant = readInstant(text, now);
  if (instant === undefined || !(Math.abs(instant) <= maxTime)) return undefined;
  const date = new Date(instant);
  return {
    localTime: localTimeFormat(locale).format(date),
    utcTime: date.toUTCString(),
    iso: date.toISOString(),
    epochSec: String(Math.floor(instant / 1000)),
    epochMs: String(instant),
    relative: formatRelativeTime(instant, now, locale),
  };
}
