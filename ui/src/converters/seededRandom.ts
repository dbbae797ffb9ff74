// A small deterministic generator for the converters' property tests: a failing case can be
// replayed from its seed.

export interface Random {
  /** A number in [0, 1). */
  next(): number;
  /** An integer in [0, bound). */
  int(bound: number): number;
  pick<T>(items: readonly T[]): T;
  /** A string of up to maxLength characters drawn from the alphabet's UTF-16 code units. */
  text(alphabet: string, maxLength: number): string;
}

export function seededRandom(seed: number): Random {
  let state = seed >>> 0;
  // mulberry32: tiny, fast and well distributed enough for choosing test inputs.
  const next = (): number => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (bound: number): number => Math.floor(next() * bound);
  return {
    next,
    int,
    pick: (items) => items[int(items.length)],
    text: (alphabet, maxLength) => {
      let out = '';
      for (let length = int(maxLength + 1); length > 0; length--) out += alphabet[int(alphabet.length)];
      return out;
    },
  };
}

/** Characters that stress text handling: controls, blanks of several kinds, lone surrogates, an emoji. */
export const awkwardCharacters = '\0\t\n\r \u00a0\u2028\u3000\ufeff\ud800\udc00\u00df\u0130\u{1f600}%#/-.,:';
