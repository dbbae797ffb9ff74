// The shortcut recorder's rules: one key press becomes a shortcut string in the form the backend
// registers ("Control+Shift+K"), plus the key caps that show it.

/** The parts of a key press the capture reads. */
export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

/** The result of one captured key press. */
export interface Combination {
  /** Held modifiers, always in the order Control, Alt, Shift, Super. */
  modifiers: string[];
  /** The main key; empty when the press was a modifier alone. */
  key: string;
  shortcut: string;
  displayParts: string[];
  isValid: boolean;
  error: string | null;
}

export const MISSING_MODIFIER_ERROR = 'Please include at least one modifier key (Alt, Ctrl, Shift, or Win/Cmd)';
export const MISSING_KEY_ERROR = 'Press a second key (e.g. Space, K, P, 1-9, F1-F12)';

const MODIFIER_KEYS = new Set(['Control', 'Alt', 'Shift', 'Meta']);

/** How a stored part is shown on a key cap while recording. */
const DISPLAY_NAMES: Record<string, string> = { Control: 'Ctrl', Super: 'Win / ⌘' };

function heldModifiers(press: KeyPress): string[] {
  // A modifier's own press counts as holding it: some platforms report the modifier flags as
  // they were just before the press.
  const held = (flag: boolean, key: string) => flag || press.key === key;
  const modifiers: string[] = [];
  if (held(press.ctrlKey, 'Control')) modifiers.push('Control');
  if (held(press.altKey, 'Alt')) modifiers.push('Alt');
  if (held(press.shiftKey, 'Shift')) modifiers.push('Shift');
  if (held(press.metaKey, 'Meta')) modifiers.push('Super');
  return modifiers;
}

/**
 * The main key's name. Letters and digits by their physical position on a US layout, so that
 * Shift+1 is "1" whatever the layout types; other characters by what the key types.
 */
export function mainKeyName(press: KeyPress): string {
  if (MODIFIER_KEYS.has(press.key)) return '';
  if (press.key === ' ' || press.code === 'Space') return 'Space';
  if (/^Key[A-Z]$/.test(press.code)) return press.code.slice(3);
  if (/^Digit[0-9]$/.test(press.code)) return press.code.slice(5);
  if (/^F\d+$/.test(press.code)) return press.code;
  if ([...press.key].length === 1) return press.key.toUpperCase();
  return press.key;
}

export function captureCombination(press: KeyPress): Combination {
  const modifiers = heldModifiers(press);
  const key = mainKeyName(press);
  const parts = key === '' ? modifiers : [...modifiers, key];
  let error: string | null = null;
  if (key !== '' && modifiers.length === 0) error = MISSING_MODIFIER_ERROR;
  else if (key === '' && modifiers.length > 0) error = MISSING_KEY_ERROR;
  return {
    modifiers,
    key,
    shortcut: parts.join('+'),
    displayParts: parts.map((part) => DISPLAY_NAMES[part] ?? part),
    isValid: modifiers.length > 0 && key !== '',
    error,
  };
}

/** The key caps of a stored shortcut, shown as stored ("Control", not "Ctrl"). */
export function storedShortcutParts(shortcut: string): string[] {
  return shortcut.split('+').filter((part) => part !== '');
}
