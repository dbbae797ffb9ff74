// The global shortcut as the footer shows it: one key badge per part.

export function shortcutParts(shortcut: string): string[] {
  if (shortcut.trim() === '') return [];
  return shortcut.split('+').map((part) => {
    const key = part.trim();
    const lower = key.toLowerCase();
    if (lower === 'commandorcontrol' || lower === 'cmdorctrl') return 'Ctrl / ⌘';
    if (lower === 'super' || lower === 'command' || lower === 'cmd') return '⌘ / Win';
    return key;
  });
}
