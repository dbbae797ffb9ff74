// Most instant actions put a text on the clipboard: the one shown in their row.
import { backend } from '../backend';
import type { ItemAction } from '../results/resultItem';

/**
 * Copies the value fixed when the list was built. The command's promise is the action's, so a
 * failed copy fails the action and the window stays open.
 */
export function copying(value: string): ItemAction {
  return () => backend.copyToClipboard(value);
}
