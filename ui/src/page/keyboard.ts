// The page's keys, as an ordered table: the first row whose key and condition match acts.
import type { Launcher } from './launcher';

export interface KeyPress {
  key: string;
  shiftKey: boolean;
  preventDefault(): void;
}

interface KeyRow {
  keys: readonly string[];
  when?: (launcher: Launcher) => boolean;
  /** Whether the web view's own handling of the key is suppressed. */
  suppress: boolean;
  run: (launcher: Launcher, press: KeyPress) => void;
}

const listNotEmpty = (launcher: Launcher) => launcher.currentLength.value > 0;

// Acting on a row may fail (a copy the clipboard refuses, a file that no longer opens); the
// window then stays open and the failure goes to the console.
const reportFailure = (error: unknown) => console.error('Action failed:', error);

export const KEY_TABLE: readonly KeyRow[] = [
  { keys: ['Tab'], suppress: true, run: (launcher) => launcher.cycleMode() },
  { keys: ['ArrowDown'], when: listNotEmpty, suppress: true, run: (launcher) => launcher.moveSelection(1) },
  { keys: ['ArrowUp'], when: listNotEmpty, suppress: true, run: (launcher) => launcher.moveSelection(-1) },
  { keys: ['ArrowUp', 'ArrowDown'], suppress: true, run: () => {} },
  {
    keys: ['Enter'],
    suppress: true,
    run: (launcher, press) => void launcher.executeSelection(press.shiftKey).catch(reportFailure),
  },
  { keys: ['Escape'], when: (launcher) => launcher.query.value !== '', suppress: false, run: (launcher) => launcher.clearQuery() },
  {
    keys: ['Escape'],
    when: (launcher) => launcher.mode.value !== 'search',
    suppress: false,
    run: (launcher) => launcher.selectMode('search'),
  },
  { keys: ['Escape'], suppress: false, run: (launcher) => void launcher.hide().catch(reportFailure) },
];

/** Handles one key press on the page; returns whether a row of the table took it. */
export function handleKey(launcher: Launcher, press: KeyPress): boolean {
  // An open dialog owns the keyboard: Tab, Enter and Escape act inside it.
  if (launcher.settingsOpen.value || launcher.editorOpen.value) return false;
  const row = KEY_TABLE.find((candidate) => candidate.keys.includes(press.key) && (candidate.when?.(launcher) ?? true));
  if (!row) return false;
  if (row.suppress) press.preventDefault();
  row.run(launcher, press);
  return true;
}
