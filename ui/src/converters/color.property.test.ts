// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { blanks, check, digits, fuzz, long, longRuns, slowTestMs } from '../testing/arbitraries';
import { parseColor } from './color';

const byte = fc.integer({ min: 0, max: 255 });
const channelsOf = (color: { r: number; g: number; b: number }) => [color.r, color.g, color.b];
/** A channel is right when it is the exact value rounded: within one half of a float reference. */
const closeTo = (actual: number[], exact: number[]): void => {
  actual.forEach((channel, index) => {
    expect(Math.abs(channel - exact[index]), `${actual} vs ${exact}`).toBeLessThanOrEqual(0.5 + 1e-9);
  });
};

// References by another route than the parser's hue sectors: the piecewise-linear formulas of the
// CSS colour formulas, in floating point. h in degrees, the rest in percents.
function hslReference(h: number, s: number, l: number): number[] {
  const a = (s / 100) * Math.min(l / 100, 1 - l / 100);
  const channel = (n: number): number => {
    const k = (n + h / 30) % 12;
    return (l / 100 - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))) * 255;
  };
  return [channel(0), channel(8), channel(4)];
}

function hsvReference(h: number, s: number, v: number): number[] {
  const channel = (n: number): number => {
    const k = (n + h / 60) % 6;
    return (v / 100 - (v / 100) * (s / 100) * Math.max(0, Math.min(k, 4 - k, 1))) * 255;
  };
  return [channel(5), channel(3), channel(1)];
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
        // The exact forms lead back to the channels by the other route.
        for (const [exact, back] of [
          [reference.hsl, hslReference],
          [reference.hsv, hsvReference],
        ] as const) {
          back(exact[0] % 360, exact[1], exact[2]).forEach((channel, i) => expect(channel).toBeCloseTo([r, g, b][i], 6));
        }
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

  // The patterns are checked for backtracking by the linter; here the answers for long input.
  it('answers nothing for long text that is no colour', () => {
    const prefixes = fc.constantFrom('', '#', 'rgb(', 'rgba(1,2,3,', 'hsl(', 'cmyk(', 'hsv(1 ');
    check(
      fc.property(prefixes, long('0123456789abcdef(),/%. \t'), (prefix, text) => {
        expect(parseColor(prefix + text)).toBeUndefined();
      }),
      longRuns,
    );
  }, slowTestMs);
});
