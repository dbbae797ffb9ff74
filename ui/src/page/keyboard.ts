// The page's keys, as an ordered table: the first row whose key and condition match acts.
import type { Launcher } from './launcher';

export interface KeyPress {
  key: string;
  shiftKey: boolean;
  /** Where the key was pressed: normally the search field. */
  target?: EventTarget | null;
  preventDefault(): void;
}

interface KeyRow {
  keys: readonly string[];
  when?: (launcher: Launcher, press: KeyPress) => boolean;
  /** Whether the web view's own handling of the key is suppressed. */
  suppress: boolean;
  run: (launcher: Launcher, press: KeyPress) => void;
}

const listNotEmpty = (launcher: Launcher) => launcher.currentLength.value > 0;

/**
 * Whether Delete would change the text of the field it was pressed in: a selection to remove, or
 * text after the caret. Only where it would change nothing does it act on the list.
 */
function deleteEditsField(target: EventTarget | null | undefined): boolean {
  if (!(target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement)) return false;
  const { selectionStart, selectionEnd, value } = target;
  // Fields without a caret (a checkbox) have no text for Delete to change.
  if (selectionStart === null || selectionEnd === null) return false;
  return selectionStart !== selectionEnd || selectionEnd < value.length;
}

/** The clipboard and snippet views have cards to delete; the search list has none. */
const cardToDelete = (launcher: Launcher, press: KeyPress) =>
  launcher.mode.value !== 'search' && listNotEmpty(launcher) && !deleteEditsField(press.target);

// Acting on a row may fail (a copy the clipboard refuses, a file that no longer opens); the
// window then stays open. The page says why for the search list's rows; what still arrives here
// (a card's copy, a window that would not hide) goes to the console.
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
  // A failed delete is shown in the view by the page itself; the promise never rejects.
  { keys: ['Delete'], when: cardToDelete, suppress: true, run: (launcher) => void launcher.deleteSelection() },
  { keys: ['Escape'], when: (launcher) => launcher.query.value !== '', suppress: false, run: (launcher) => launcher.clearQuery() },
  {
    keys: ['Escape'],
    when: (launcher) => launcher.mode.value !== 'search',
    suppress: false,
    run: (launcher) => launcher.selectMode('search'),
  },
  { keys: ['Escape'], suppress: false, run: (launcher) => void launcher.hide().catch(reportFailure) },
];

const MODIFIER_KEYS = new Set(['Alt', 'AltGraph', 'Control', 'Shift', 'Meta', 'Super', 'Hyper']);

/** Handles one key press on the page; returns whether a row of the table took it. */
export function handleKey(launcher: Launcher, press: KeyPress): boolean {
  // A modifier's own press does nothing in the page, and is marked as handled so that the web
  // view keeps it. Left unhandled, the view hands it back to the window a moment later; when the
  // modifier began the global shortcut, the window is hidden by then, that hand-back is dropped,
  // and the view then takes the first key typed after the next show for it: the key is lost.
  // Listeners still see the press (the shortcut recorder shows held modifiers).
  if (MODIFIER_KEYS.has(press.key)) press.preventDefault();
  // An open dialog owns the keyboard: Tab, Enter and Escape act inside it.
  if (launcher.settingsOpen.value || launcher.editorOpen.value) return false;
  const row = KEY_TABLE.find((candidate) => candidate.keys.includes(press.key) && (candidate.when?.(launcher, press) ?? true));
  if (!row) return false;
  if (row.suppress) press.preventDefault();
  row.run(launcher, press);
  return true;
}
