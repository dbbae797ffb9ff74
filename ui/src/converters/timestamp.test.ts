import { describe, expect, it } from 'vitest';
import { parseTimestamp } from './timestamp';

const now = Date.UTC(2026, 11, 16, 11, 0, 0, 250);

// The instant the platform itself gives for a local wall-clock time, so that the expectations
// hold in any time zone the suite runs in.
const local = (...fields: [number, number, number, number?, number?]): string => {
  const [year, month, day, hours = 0, minutes = 0] = fields;
  return new Date(year, month - 1, day, hours, minutes).toISOString();
};

describe('parseTimestamp', () => {
  it.each([
    ['1700000000', '2023-11-14T22:13:20.000Z'],
    ['1700000000000', '2023-11-14T22:13:20.000Z'],
    [' NOW ', new Date(now).toISOString()],
    ['epoch', new Date(now).toISOString()],
    ['today', new Date(now).toISOString()],
    ['time', new Date(now).toISOString()],
    ['0000000000', '1970-01-01T00:00:00.000Z'],
    // date-only is midnight UTC, date-time with an offset is exact, without one it is local
    ['2026-12-25', '2026-12-25T00:00:00.000Z'],
    ['0099-01-01', '0099-01-01T00:00:00.000Z'],
    ['+010000-01-01', '+010000-01-01T00:00:00.000Z'],
    ['2026-12-25T10:30:00Z', '2026-12-25T10:30:00.000Z'],
    ['2026-12-25t10:30z', '2026-12-25T10:30:00.000Z'],
    ['2026-12-25T10:30+05:30', '2026-12-25T05:00:00.000Z'],
    ['2026-12-25T10:30:15.25-0200', '2026-12-25T12:30:15.250Z'],
    ['2026-12-25T10:30:15.123456Z', '2026-12-25T10:30:15.123Z'],
    ['2026-12-25T24:00Z', '2026-12-26T00:00:00.000Z'],
    ['2024-02-29', '2024-02-29T00:00:00.000Z'],
    // wall clocks outside a date's range that name an instant within it (found by the property tests)
    ['-271821-04-19T23:59-0341', '-271821-04-20T03:40:00.000Z'],
    ['+275760-09-13T00:30+01:00', '+275760-09-12T23:30:00.000Z'],
    ['+275760-09-13T23:59+23:59', '+275760-09-13T00:00:00.000Z'],
    ['2026-12-25T10:30', local(2026, 12, 25, 10, 30)],
    ['2026-12-25 10:30', local(2026, 12, 25, 10, 30)],
    ['2026/12/25', local(2026, 12, 25)],
    ['2026/1/5 7:05', local(2026, 1, 5, 7, 5)],
    // not instants
    ['2026-02-29', undefined],
    ['2026-13-01', undefined],
    ['2026-12-25T24:01Z', undefined],
    ['2026-12-25T10:60', undefined],
    ['2026-12-25T10:30+24:00', undefined],
    ['2026-12-25Z', undefined],
    ['2026-12', undefined],
    ['-000000-01-01', undefined],
    ['+275761-01-01', undefined],
    ['12/25/2026', undefined],
    ['my-variable-name', undefined],
    ['2026-12-25 and more', undefined],
    ['170000000', undefined],
    ['17000000000', undefined],
    ['99999999999999', undefined],
    ['nowadays', undefined],
  ])('%j is %j', (input, iso) => {
    expect(parseTimestamp(input, now)?.iso).toBe(iso);
  });

  it('writes every form of an instant', () => {
    expect(parseTimestamp('1700000000', now, 'en-US')).toMatchObject({
      utcTime: 'Tue, 14 Nov 2023 22:13:20 GMT',
      iso: '2023-11-14T22:13:20.000Z',
      epochSec: '1700000000',
      epochMs: '1700000000000',
    });
    expect(parseTimestamp('2026-12-01T12:00Z', now, 'en-US')?.relative).toBe('12/1/2026');
    // Seconds round down, also before the epoch.
    expect(parseTimestamp('1969-12-31T23:59:59.500Z', now)).toMatchObject({ epochSec: '-1', epochMs: '-500' });
    expect(parseTimestamp('now', now)?.relative).toBe('just now');
  });

  it('writes the local time in the user time zone with two-digit fields', () => {
    const instant = 1_700_000_000_000;
    const wallClock = new Date(instant);
    const hour12 = String(wallClock.getHours() % 12 || 12).padStart(2, '0');
    const minutes = String(wallClock.getMinutes()).padStart(2, '0');
    const localTime = parseTimestamp(String(instant), now, 'en-US')?.localTime ?? '';
    expect(localTime).toContain(`Nov ${wallClock.getDate()}, 2023`);
    expect(localTime).toMatch(new RegExp(`\\b${hour12}:${minutes}:20\\s[AP]M\\s(UTC|GMT)`));
  });

  it('reads the first day of the range in a zone that then kept its mean solar time', () => {
    // New York was 4:56:02 behind UTC until 1883, not the 5 hours of 1970 (found by the property
    // tests). Another locale than the other tests': the formatters are cached per locale.
    const zone = process.env.TZ;
    process.env.TZ = 'America/New_York';
    try {
      expect(parseTimestamp('-271821-04-19T23:59', now, 'de')?.iso).toBe('-271821-04-20T04:55:02.000Z');
      expect(parseTimestamp('-271821-04-19T19:03', now, 'de')).toBeUndefined();
    } finally {
      if (zone === undefined) delete process.env.TZ;
      else process.env.TZ = zone;
    }
  });
});
