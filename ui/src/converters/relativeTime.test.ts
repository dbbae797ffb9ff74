import { describe, expect, it } from 'vitest';
import { formatRelativeTime } from './relativeTime';

const now = Date.UTC(2026, 0, 15, 12, 0, 0);
const second = 1000;
const minute = 60 * second;
const hour = 60 * minute;
const day = 24 * hour;

describe('formatRelativeTime', () => {
  // Offsets are instant − now: negative is the past.
  it.each([
    [0, 'just now'],
    [-9_999, 'just now'],
    [9_000, 'just now'],
    [9_500, 'in 10s'],
    [-10 * second, '10s ago'],
    [-59_999, '59s ago'],
    [-minute, '1m ago'],
    [70 * second, 'in 2m'],
    [-(hour - 1), '59m ago'],
    [-hour, '1h ago'],
    [hour, 'in 1h'],
    [-(day - 1), '23h ago'],
    [-day, 'Yesterday'],
    [-(2 * day - 1), 'Yesterday'],
    [-2 * day, '2d ago'],
    [23 * hour, 'in 23h'],
    [day, 'Tomorrow'],
    [day + second, 'in 2d'],
    [-(7 * day - 1), '6d ago'],
    [-7 * day, '1/8/2026'],
    [6 * day, 'in 6d'],
    [7 * day, '1/22/2026'],
  ])('%d ms from now reads %j', (offset, expected) => {
    expect(formatRelativeTime(now + offset, now, 'en-US')).toBe(expected);
  });
});
