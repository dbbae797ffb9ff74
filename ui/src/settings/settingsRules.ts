// The settings view's fixed choices and how it words the outcome of a shortcut change and the way
// the desktop takes the shortcut.
import type { ShortcutStatus } from '../backend';

export interface ShortcutPreset {
  label: string;
  shortcut: string;
}

export const DEFAULT_SHORTCUT = 'Alt+Space';
export const DEFAULT_VERSION = __ZORALT_VERSION__;

export const SHORTCUT_PRESETS: readonly ShortcutPreset[] = [
  { label: 'Alt + Space (Recommended)', shortcut: 'Alt+Space' },
  { label: 'Ctrl + Space', shortcut: 'Control+Space' },
  { label: 'Ctrl + Shift + Space', shortcut: 'Control+Shift+Space' },
  { label: 'Alt + K', shortcut: 'Alt+K' },
  { label: 'Ctrl + K', shortcut: 'Control+K' },
  { label: 'Alt + P', shortcut: 'Alt+P' },
];

export type Status = { kind: 'success' | 'error'; text: string } | null;

export function shortcutSavedStatus(shortcut: string): Status {
  return { kind: 'success', text: `Shortcut updated to: ${shortcut}` };
}

/** The backend's own words when it gave a text, else a general sentence. */
export function shortcutFailedStatus(error: unknown): Status {
  return failedStatus(error, 'Failed to set shortcut');
}

/** An about link the backend would not open: its reason, else a general sentence. */
export function linkFailedStatus(error: unknown): Status {
  return failedStatus(error, 'Failed to open the link');
}

function failedStatus(error: unknown, general: string): Status {
  return { kind: 'error', text: typeof error === 'string' && error !== '' ? error : general };
}

/** The command a desktop's own key binding runs to show and hide the launcher. */
export const TOGGLE_COMMAND = 'zoralt-call toggle_spotlight';

export interface ShortcutWayLine {
  /** A notice when the shortcut may not work from every window; plain information otherwise. */
  kind: 'info' | 'notice';
  text: string;
}

/**
 * What the settings view says about how the shortcut reaches the launcher; nothing where the
 * launcher takes the key itself and it works everywhere. Triggers are shown as the desktop wrote them.
 */
export function shortcutWayLine(status: ShortcutStatus): ShortcutWayLine | null {
  const bindYourself = `bind a key in the desktop's own settings to run ${TOGGLE_COMMAND}.`;
  switch (status.way) {
    case 'grab':
      return null;
    case 'portal':
      if (status.problem) return { kind: 'notice', text: `${status.problem}: ${bindYourself}` };
      if (!status.trigger) return { kind: 'info', text: 'Waiting for the desktop to confirm the shortcut…' };
      return { kind: 'info', text: `The desktop holds the shortcut for Zoralt: ${status.trigger}` };
    case 'gnome_keybinding':
      if (status.problem) return { kind: 'notice', text: `${status.problem}: ${bindYourself}` };
      return {
        kind: 'info',
        text: `Set as GNOME's keyboard shortcut "Zoralt" (${status.trigger}), which runs ${TOGGLE_COMMAND}.`,
      };
    case 'grab_x11_only':
      return {
        kind: 'notice',
        text:
          `This desktop offers no global shortcut to programs: bind a key in its own settings to run ${TOGGLE_COMMAND}. ` +
          'Until then the shortcut works only while a window of an X11 program has focus.',
      };
  }
}

/** Whether the desktop has yet to answer, so that the view should ask again. */
export function awaitingDesktop(status: ShortcutStatus | null): boolean {
  return status !== null && status.way === 'portal' && !status.trigger && !status.problem;
}
