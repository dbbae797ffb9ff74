import { describe, expect, it } from 'vitest';
import { parseColor } from './color';

describe('parseColor', () => {
  it.each([
    // input, hex, rgb, cmyk, hsl, hsv
    ['coral', '#FF7F50', 'rgb(255, 127, 80)', 'cmyk(0%, 50%, 69%, 0%)', 'hsl(16, 100%, 66%)', 'hsv(16, 69%, 100%)'],
    ['#abc', '#AABBCC', 'rgb(170, 187, 204)', 'cmyk(17%, 8%, 0%, 20%)', 'hsl(210, 25%, 73%)', 'hsv(210, 17%, 80%)'],
    ['rebeccapurple', '#663399', 'rgb(102, 51, 153)', 'cmyk(33%, 67%, 0%, 40%)', 'hsl(270, 50%, 40%)', 'hsv(270, 67%, 60%)'],
    ['00000080', '#000000', 'rgba(0, 0, 0, 0.5)', 'cmyk(0%, 0%, 0%, 100%)', 'hsla(0, 0%, 0%, 0.5)', 'hsv(0, 0%, 0%)'],
    ['  Coral ', '#FF7F50', 'rgb(255, 127, 80)', 'cmyk(0%, 50%, 69%, 0%)', 'hsl(16, 100%, 66%)', 'hsv(16, 69%, 100%)'],
    // equal maxima: red wins over green, green over blue
    ['#ffff00', '#FFFF00', 'rgb(255, 255, 0)', 'cmyk(0%, 0%, 100%, 0%)', 'hsl(60, 100%, 50%)', 'hsv(60, 100%, 100%)'],
    ['#00ffff', '#00FFFF', 'rgb(0, 255, 255)', 'cmyk(100%, 0%, 0%, 0%)', 'hsl(180, 100%, 50%)', 'hsv(180, 100%, 100%)'],
    ['#ff00ff', '#FF00FF', 'rgb(255, 0, 255)', 'cmyk(0%, 100%, 0%, 0%)', 'hsl(300, 100%, 50%)', 'hsv(300, 100%, 100%)'],
    // red maximum with blue above green wraps round to the top of the circle
    ['#ff0080', '#FF0080', 'rgb(255, 0, 128)', 'cmyk(0%, 100%, 50%, 0%)', 'hsl(330, 100%, 50%)', 'hsv(330, 100%, 100%)'],
    ['#808080', '#808080', 'rgb(128, 128, 128)', 'cmyk(0%, 0%, 0%, 50%)', 'hsl(0, 0%, 50%)', 'hsv(0, 0%, 50%)'],
  ])('%j', (input, hex, rgb, cmyk, hsl, hsv) => {
    expect(parseColor(input)).toMatchObject({ hex, rgb, cmyk, hsl, hsv });
  });

  it.each([
    // hex forms: bare words made of hex digits are colours too
    ['add', '#AADDDD', undefined],
    ['decade', '#DECADE', undefined],
    ['123', '#112233', undefined],
    ['cafe00', '#CAFE00', undefined],
    ['#FF000000', '#FF0000', 0],
    ['ffffffff', '#FFFFFF', 1],
    // rgb: clamped channels, blanks, separators and the alpha as typed
    ['rgb(255, 99, 71)', '#FF6347', undefined],
    ['rgb(300 0 1000)', undefined, undefined],
    ['rgb(300 0 0)', '#FF0000', undefined],
    ['RGB ( 1 ,, 2 3 )', '#010203', undefined],
    ['rgba(255, 0, 0, 0.5)', '#FF0000', 0.5],
    ['rgb(0 0 0 / 1.5)', '#000000', 1.5],
    ['rgba(0,0,0,0.25.9)', '#000000', 0.25],
    ['rgba(0,0,0,.)', undefined, undefined],
    // hsl: hue modulo 360, percents limited to 100
    ['hsl(120, 100%, 25%)', '#008000', undefined],
    ['hsl(480, 100%, 50%)', '#00FF00', undefined],
    ['hsl(0 150 50)', '#FF0000', undefined],
    ['hsla(240, 100%, 50%, 0.3)', '#0000FF', 0.3],
    // cmyk and hsv; 127.5 and 25.5 round upward, the second only with exact arithmetic
    ['cmyk(0%, 50%, 69%, 0%)', '#FF804F', undefined],
    ['cmyk(90%, 0%, 0%, 0%)', '#1AFFFF', undefined],
    ['cmyk(0 0 0 100)', '#000000', undefined],
    ['hsv(270, 67%, 60%)', '#663299', undefined],
    ['hsv(0, 100%, 100%)', '#FF0000', undefined],
    ['hsv(210 17 80)', '#A9BBCC', undefined],
    // nothing else is a colour
    ['grey', undefined, undefined],
    ['abcd', undefined, undefined],
    ['#abcde', undefined, undefined],
    ['hsva(0, 0%, 0%, 1)', undefined, undefined],
    ['hsv(0, 0%, 0%, 1)', undefined, undefined],
    ['cmyk(1, 2, 3)', undefined, undefined],
    ['rgb(1, 2)', undefined, undefined],
    ['toString', undefined, undefined],
    ['', undefined, undefined],
  ])('%j gives %j with alpha %j', (input, hex, alpha) => {
    const color = parseColor(input);
    expect(color?.hex).toBe(hex);
    expect(color?.a).toBe(alpha);
  });
});
