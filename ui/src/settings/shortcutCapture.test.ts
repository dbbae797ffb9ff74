import { describe, expect, it } from 'vitest';
import { captureCombination, type KeyPress, MISSING_KEY_ERROR, MISSING_MODIFIER_ERROR, storedShortcutParts } from './shortcutCapture';

const press = (key: string, code: string, held: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...held,
});

describe('capturing a key press', () => {
  it.each([
    // keys, pressed, shortcut string, key caps, valid, error
    ['Ctrl+Shift+K', press('K', 'KeyK', { ctrlKey: true, shiftKey: true }), 'Control+Shift+K', ['Ctrl', 'Shift', 'K'], true, null],
    ['Win+Space', press(' ', 'Space', { metaKey: true }), 'Super+Space', ['Win / ⌘', 'Space'], true, null],
    ['Shift+1', press('!', 'Digit1', { shiftKey: true }), 'Shift+1', ['Shift', '1'], true, null],
    // A non-US layout: the letter by its physical position, not by what it types.
    ['Alt+Z on a German layout', press('z', 'KeyY', { altKey: true }), 'Alt+Y', ['Alt', 'Y'], true, null],
    ['Ctrl+Alt+F5', press('F5', 'F5', { ctrlKey: true, altKey: true }), 'Control+Alt+F5', ['Ctrl', 'Alt', 'F5'], true, null],
    ['Alt+é', press('é', 'Quote', { altKey: true }), 'Alt+É', ['Alt', 'É'], true, null],
    ['Alt+ArrowUp', press('ArrowUp', 'ArrowUp', { altKey: true }), 'Alt+ArrowUp', ['Alt', 'ArrowUp'], true, null],
    ['Ctrl+Enter', press('Enter', 'Enter', { ctrlKey: true }), 'Control+Enter', ['Ctrl', 'Enter'], true, null],
    // Modifiers are always in the order Control, Alt, Shift, Super.
    ['all four modifiers with P', press('P', 'KeyP', { metaKey: true, shiftKey: true, altKey: true, ctrlKey: true }), 'Control+Alt+Shift+Super+P', ['Ctrl', 'Alt', 'Shift', 'Win / ⌘', 'P'], true, null],
    ['K alone', press('k', 'KeyK'), 'K', ['K'], false, MISSING_MODIFIER_ERROR],
    ['Alt alone', press('Alt', 'AltLeft', { altKey: true }), 'Alt', ['Alt'], false, MISSING_KEY_ERROR],
    // Some platforms report a modifier's own press without its flag.
    ['Ctrl alone, flag missing', press('Control', 'ControlLeft'), 'Control', ['Ctrl'], false, MISSING_KEY_ERROR],
    ['Shift+Win, flag missing', press('Meta', 'MetaLeft', { shiftKey: true }), 'Shift+Super', ['Shift', 'Win / ⌘'], false, MISSING_KEY_ERROR],
  ])('%s gives %j', (_keys, pressed, shortcut, displayParts, isValid, error) => {
    expect(captureCombination(pressed)).toMatchObject({ shortcut, displayParts, isValid, error });
  });
});

describe('the stored shortcut', () => {
  it.each([
    ['Control+Space', ['Control', 'Space']],
    ['Alt+Shift+K', ['Alt', 'Shift', 'K']],
    ['', []],
  ])('%j shows the key caps %j', (shortcut, parts) => {
    expect(storedShortcutParts(shortcut)).toEqual(parts);
  });
});
