// Inputs for the property tests of the page's parsers. fast-check draws them from a fixed seed, so
// a failure names its shrunk counterexample and replays the same way on every run.
import fc from 'fast-check';

export const seed = 20261216;
/** Runs for the cheap properties; those over long or deeply nested inputs use `longRuns`. */
export const runs = 1000;
export const longRuns = 12;
/** A test whose inputs reach 100 000 characters takes a while on a shared machine. */
export const slowTestMs = 20_000;

export const check = <T>(property: fc.IProperty<T>, numRuns = runs): void => fc.assert(property, { seed, numRuns });

/** Characters that stress text handling: controls, blanks of several kinds, lone surrogates, an emoji. */
export const awkwardCharacters = '\0\t\n\r \u00a0\u2028\u3000\ufeff\ud800\udc00\u00df\u0130\u{1f600}%#/-.,:';

/** Characters by UTF-16 code unit, so that a surrogate may come alone. */
export const unitsOf = (alphabet: string): fc.Arbitrary<string> => fc.constantFrom(...alphabet.split(''));

const anyCodeUnit = fc.integer({ min: 0, max: 0xffff }).map((unit) => String.fromCharCode(unit));

/** Any text: well-formed full Unicode, any UTF-16 code units (lone surrogates), awkward characters. */
export const anyText = fc.oneof(
  fc.string({ unit: 'binary', maxLength: 40 }),
  fc.string({ unit: anyCodeUnit, maxLength: 40 }),
  fc.string({ unit: unitsOf(awkwardCharacters), maxLength: 40 }),
);

/** Any text, and texts over a parser's own alphabet (where the near misses are). */
export const fuzz = (alphabet: string): fc.Arbitrary<string> =>
  fc.oneof(anyText, fc.string({ unit: unitsOf(alphabet + awkwardCharacters), maxLength: 40 }));

/** 2 000 to 200 000 characters: a generated fragment repeated between a generated head and tail. */
export const long = (alphabet: string): fc.Arbitrary<string> =>
  fc
    .tuple(
      fc.string({ unit: unitsOf(alphabet), maxLength: 8 }),
      fc.string({ unit: unitsOf(alphabet), minLength: 1, maxLength: 10 }),
      fc.integer({ min: 2_000, max: 20_000 }),
      fc.string({ unit: unitsOf(alphabet + awkwardCharacters), maxLength: 8 }),
    )
    .map(([head, fragment, times, tail]) => head + fragment.repeat(times) + tail);

/** Depths of nesting up to 100 000: mostly shallow, a few deep ones, the deepest among them. */
export const depth = fc.oneof(
  { weight: 3, arbitrary: fc.integer({ min: 1, max: 2_000 }) },
  fc.integer({ min: 2_000, max: 100_000 }),
  fc.constant(100_000),
);

export const blanks = fc.constantFrom('', ' ', '  ', '\t');

export const digits = (max: number): fc.Arbitrary<string> =>
  fc.string({ unit: fc.constantFrom(...'0123456789'), minLength: 1, maxLength: max });

/** The text as its UTF-8 bytes carry it: every lone surrogate becomes U+FFFD. */
export const wellFormed = (text: string): string =>
  new TextDecoder('utf-8', { ignoreBOM: true }).decode(new TextEncoder().encode(text));
