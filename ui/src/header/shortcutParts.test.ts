import { describe, expect, it } from 'vitest';
import { pastedSizeText } from './pastedImage';
import { shortcutParts } from './shortcutParts';

describe('footer shortcut parts', () => {
  it.each([
    ['Alt+Space', ['Alt', 'Space']],
    ['Control+Space', ['Control', 'Space']],
    ['CmdOrCtrl+K', ['Ctrl / ⌘', 'K']],
    ['commandorcontrol + Shift + P', ['Ctrl / ⌘', 'Shift', 'P']],
    ['Super+Space', ['⌘ / Win', 'Space']],
    ['Cmd+K', ['⌘ / Win', 'K']],
    ['', []],
  ])('%j shows %j', (shortcut, parts) => {
    expect(shortcutParts(shortcut)).toEqual(parts);
  });
});

describe('pasted image size text', () => {
  it.each([
    [1_500_000, '1.43 MB'],
    [1_048_576, '1.00 MB'],
    [1_048_575, '1024.0 KB'],
    [2048, '2.0 KB'],
    [0, '0.0 KB'],
  ])('%i bytes read %s', (bytes, text) => {
    expect(pastedSizeText(bytes)).toBe(text);
  });
});
