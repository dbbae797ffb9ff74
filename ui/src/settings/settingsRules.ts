// The settings view's fixed choices and how it words the outcome of a shortcut change.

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
