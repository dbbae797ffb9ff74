// Selection arithmetic of the three lists.

/** Keeps the selection inside a list that has just changed length. */
export function clampSelection(index: number, length: number): number {
  if (index < length) return index;
  return length > 0 ? length - 1 : 0;
}

/** One step up or down, wrapping at both ends; nothing moves in an empty list. */
export function stepSelection(index: number, length: number, step: 1 | -1): number {
  if (length === 0) return index;
  return (index + step + length) % length;
}
