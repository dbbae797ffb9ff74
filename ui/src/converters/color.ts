// Colours typed into the search field, and the five ways they are written back. All arithmetic is
// on integers (channels, percents, degrees), so every "round halves upward" rounds the exact value
// rather than a binary approximation of it.

export interface Color {
  hex: string;
  rgb: string;
  hsl: string;
  cmyk: string;
  hsv: string;
  r: number;
  g: number;
  b: number;
  /** Alpha as typed; absent when the input had none. */
  a?: number;
}

const namedColors: Readonly<Record<string, readonly [number, number, number]>> = {
  black: [0, 0, 0],
  white: [255, 255, 255],
  red: [255, 0, 0],
  green: [0, 128, 0],
  blue: [0, 0, 255],
  yellow: [255, 255, 0],
  cyan: [0, 255, 255],
  magenta: [255, 0, 255],
  silver: [192, 192, 192],
  gray: [128, 128, 128],
  maroon: [128, 0, 0],
  olive: [128, 128, 0],
  purple: [128, 0, 128],
  teal: [0, 128, 128],
  navy: [0, 0, 128],
  orange: [255, 165, 0],
  coral: [255, 127, 80],
  crimson: [220, 20, 60],
  dodgerblue: [30, 144, 255],
  gold: [255, 215, 0],
  indigo: [75, 0, 130],
  lime: [0, 255, 0],
  pink: [255, 192, 203],
  plum: [221, 160, 221],
  salmon: [250, 128, 114],
  skyblue: [135, 206, 235],
  tomato: [255, 99, 71],
  turquoise: [64, 224, 208],
  violet: [238, 130, 238],
  rebeccapurple: [102, 51, 153],
};

const hexPattern = /^#?([0-9a-f]{3}|[0-9a-f]{6}|[0-9a-f]{8})$/;
const rgbPattern = /^rgba?\s*\(\s*(\d{1,3})[\s,]+(\d{1,3})[\s,]+(\d{1,3})(?:[\s,/]+([\d.]+))?\s*\)$/;
const hslPattern = /^hsla?\s*\(\s*(\d{1,3})[\s,]+(\d{1,3})%?[\s,]+(\d{1,3})%?(?:[\s,/]+([\d.]+))?\s*\)$/;
const cmykPattern = /^cmyk\s*\(\s*(\d{1,3})%?[\s,]+(\d{1,3})%?[\s,]+(\d{1,3})%?[\s,]+(\d{1,3})%?\s*\)$/;
const hsvPattern = /^hsv\s*\(\s*(\d{1,3})[\s,]+(\d{1,3})%?[\s,]+(\d{1,3})%?\s*\)$/;

type Channels = [number, number, number];

/** numerator / denominator rounded to the nearest integer, halves upward (both non-negative). */
function roundRatio(numerator: number, denominator: number): number {
  return Math.floor((2 * numerator + denominator) / (2 * denominator));
}

const percent = (text: string): number => Math.min(Number(text), 100);
const hue = (text: string): number => Number(text) % 360;

/**
 * The channels for a hue sector: c, x and m are in units of 1/scale, so that the final
 * round((value + m) × 255) is exact.
 */
function fromSector(hueDegrees: number, c: number, x: number, m: number, scale: number): Channels {
  const sectors: Channels[] = [
    [c, x, 0],
    [x, c, 0],
    [0, c, x],
    [0, x, c],
    [x, 0, c],
    [c, 0, x],
  ];
  const [r, g, b] = sectors[Math.floor(hueDegrees / 60)];
  return [r, g, b].map((value) => roundRatio((value + m) * 255, scale)) as Channels;
}

// 1 − |(H / 60 mod 2) − 1|, in sixtieths.
const xSixtieths = (hueDegrees: number): number => 60 - Math.abs((hueDegrees % 120) - 60);

// s, l and v are percents, so the chroma c is chroma / 10^4; the sector values are scaled by the
// smallest common denominator of c, x = c × sixtieths / 60 and m.
function hslToRgb(h: number, s: number, l: number): Channels {
  const chroma = (100 - Math.abs(2 * l - 100)) * s;
  return fromSector(h, chroma * 120, chroma * xSixtieths(h) * 2, (200 * l - chroma) * 60, 1_200_000);
}

function hsvToRgb(h: number, s: number, v: number): Channels {
  const chroma = v * s;
  return fromSector(h, chroma * 60, chroma * xSixtieths(h), (100 * v - chroma) * 60, 600_000);
}

function cmykToRgb(c: number, m: number, y: number, k: number): Channels {
  return [c, m, y].map((ink) => roundRatio(255 * (100 - ink) * (100 - k), 10_000)) as Channels;
}

/** The alpha text's leading decimal number; "." alone has none and makes the colour invalid. */
function parseAlpha(text: string | undefined): number | undefined | null {
  if (text === undefined) return undefined;
  const alpha = parseFloat(text);
  return Number.isNaN(alpha) ? null : alpha;
}

function readChannels(text: string): { channels: Channels; alpha?: number } | undefined {
  const named = Object.hasOwn(namedColors, text) ? namedColors[text] : undefined;
  if (named) return { channels: [...named] };

  let match = hexPattern.exec(text);
  if (match) {
    let digits = match[1];
    if (digits.length === 3) digits = [...digits].map((digit) => digit + digit).join('');
    const byte = (index: number): number => parseInt(digits.slice(index * 2, index * 2 + 2), 16);
    const channels: Channels = [byte(0), byte(1), byte(2)];
    return digits.length === 8 ? { channels, alpha: roundRatio(byte(3) * 100, 255) / 100 } : { channels };
  }

  match = rgbPattern.exec(text) ?? hslPattern.exec(text);
  if (match) {
    const alpha = parseAlpha(match[4]);
    if (alpha === null) return undefined;
    const channels: Channels = text.startsWith('rgb')
      ? [match[1], match[2], match[3]].map((channel) => Math.min(Number(channel), 255)) as Channels
      : hslToRgb(hue(match[1]), percent(match[2]), percent(match[3]));
    return alpha === undefined ? { channels } : { channels, alpha };
  }

  match = cmykPattern.exec(text);
  if (match) {
    const [c, m, y, k] = match.slice(1, 5).map(percent);
    return { channels: cmykToRgb(c, m, y, k) };
  }

  match = hsvPattern.exec(text);
  if (match) return { channels: hsvToRgb(hue(match[1]), percent(match[2]), percent(match[3])) };
  return undefined;
}

/** The hue in degrees, with red winning ties for the maximum over green, and green over blue. */
function hueOf(r: number, g: number, b: number, max: number, delta: number): number {
  if (delta === 0) return 0;
  if (r === max) return roundRatio(60 * (g - b) + (g < b ? 360 * delta : 0), delta);
  if (g === max) return roundRatio(60 * (b - r) + 120 * delta, delta);
  return roundRatio(60 * (r - g) + 240 * delta, delta);
}

function writeForms(r: number, g: number, b: number, a: number | undefined): Color {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const delta = max - min;
  const h = hueOf(r, g, b, max, delta);

  const hex = '#' + [r, g, b].map((channel) => channel.toString(16).padStart(2, '0').toUpperCase()).join('');

  const lightness = roundRatio(100 * (max + min), 510);
  // Lightness above one half is max + min > 255 in channel units.
  const hslDivisor = max + min > 255 ? 510 - max - min : max + min;
  const hslSaturation = delta === 0 ? 0 : roundRatio(100 * delta, hslDivisor);

  let cmyk = 'cmyk(0%, 0%, 0%, 100%)';
  if (max > 0) {
    const [c, m, y] = [r, g, b].map((channel) => roundRatio(100 * (max - channel), max));
    cmyk = `cmyk(${c}%, ${m}%, ${y}%, ${roundRatio(100 * (255 - max), 255)}%)`;
  }

  const hsvSaturation = max === 0 ? 0 : roundRatio(100 * delta, max);

  const color: Color = {
    hex,
    rgb: a === undefined ? `rgb(${r}, ${g}, ${b})` : `rgba(${r}, ${g}, ${b}, ${a})`,
    hsl:
      a === undefined
        ? `hsl(${h}, ${hslSaturation}%, ${lightness}%)`
        : `hsla(${h}, ${hslSaturation}%, ${lightness}%, ${a})`,
    cmyk,
    hsv: `hsv(${h}, ${hsvSaturation}%, ${roundRatio(100 * max, 255)}%)`,
    r,
    g,
    b,
  };
  if (a !== undefined) color.a = a;
  return color;
}

/** The colour named or written in the text, or undefined when it is not one. */
export function parseColor(text: string): Color | undefined {
  const read = readChannels(text.trim().toLowerCase());
  if (!read) return undefined;
  const [r, g, b] = read.channels;
  return writeForms(r, g, b, read.alpha);
}
