import { describe, expect, it } from 'vitest';
import type { ShortcutStatus } from '../backend';
import { awaitingDesktop, shortcutWayLine } from './settingsRules';

const status = (way: ShortcutStatus['way'], trigger = '', problem = ''): ShortcutStatus => ({ way, trigger, problem });

describe('the line on how the shortcut is taken', () => {
  it.each([
    ['the grab of a desktop that shows it every key', status('grab'), null],
    [
      'a Wayland desktop without a way for programs',
      status('grab_x11_only'),
      {
        kind: 'notice',
        text:
          'This desktop offers no global shortcut to programs: bind a key in its own settings to run zoralt-call ' +
          'toggle_spotlight. Until then the shortcut works only while a window of an X11 program has focus.',
      },
    ],
    [
      'the trigger the portal chose, as it wrote it',
      status('portal', 'Meta+Shift+Ä'),
      { kind: 'info', text: 'The desktop holds the shortcut for Zoralt: Meta+Shift+Ä' },
    ],
    ['a portal yet to answer', status('portal'), { kind: 'info', text: 'Waiting for the desktop to confirm the shortcut…' }],
    [
      'a portal that refused',
      status('portal', '', 'The desktop refused the shortcut'),
      {
        kind: 'notice',
        text: "The desktop refused the shortcut: bind a key in the desktop's own settings to run zoralt-call toggle_spotlight.",
      },
    ],
    [
      "GNOME's keybinding",
      status('gnome_keybinding', '<Alt>space'),
      { kind: 'info', text: 'Set as GNOME\'s keyboard shortcut "Zoralt" (<Alt>space), which runs zoralt-call toggle_spotlight.' },
    ],
    [
      "GNOME's keybinding that could not be written",
      status('gnome_keybinding', '', "GNOME's keybinding settings cannot be written"),
      {
        kind: 'notice',
        text: "GNOME's keybinding settings cannot be written: bind a key in the desktop's own settings to run zoralt-call toggle_spotlight.",
      },
    ],
  ])('%s', (_, given, line) => {
    expect(shortcutWayLine(given)).toEqual(line);
  });

  it('waits only for a portal that has neither answered nor failed', () => {
    expect([status('portal'), status('portal', 'ALT+space'), status('portal', '', 'refused'), status('grab'), null].map(awaitingDesktop)).toEqual([
      true,
      false,
      false,
      false,
      false,
    ]);
  });
});
