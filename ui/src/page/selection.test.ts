import { describe, expect, it } from 'vitest';
import { clampSelection, stepSelection } from './selection';

describe('selection', () => {
  it.each([
    [0, 0, 0],
    [3, 5, 3],
    [5, 5, 4],
    [9, 2, 1],
    [2, 0, 0],
  ])('clamps index %i into a list of %i as %i', (index, length, expected) => {
    expect(clampSelection(index, length)).toBe(expected);
  });

  it.each([
    [4, 5, 1, 0],
    [0, 5, -1, 4],
    [2, 5, 1, 3],
    [0, 0, 1, 0],
    [0, 0, -1, 0],
  ] as const)('steps from %i in a list of %i by %i to %i', (index, length, step, expected) => {
    expect(stepSelection(index, length, step)).toBe(expected);
  });
});
