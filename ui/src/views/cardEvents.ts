// Pointer and key handling shared by the clipboard and snippet cards.

/** The pointer never takes the focus from the search field, so typing keeps filtering the list. */
export function keepFieldFocus(event: MouseEvent): void {
  event.preventDefault();
}

/** A card's own button: its click must not also reach the card and copy. */
export function buttonOnly(run: () => void) {
  return (event: MouseEvent) => {
    event.stopPropagation();
    run();
  };
}

/**
 * Keys of a card that holds the focus itself: Enter or Space copies, Delete or Backspace deletes.
 * They stop here, so the page's own Enter does not act on the selection a second time.
 */
export function cardKeyHandler(onCopy: () => void, onDelete: () => void) {
  return (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    let run: (() => void) | undefined;
    if (event.key === 'Enter' || event.key === ' ') run = onCopy;
    else if (event.key === 'Delete' || event.key === 'Backspace') run = onDelete;
    if (!run) return;
    event.preventDefault();
    event.stopPropagation();
    run();
  };
}
