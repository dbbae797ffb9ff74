import type { ComponentChildren } from 'preact';
import { cardKeyHandler, keepFieldFocus } from './cardEvents';

export interface ViewCardProps {
  isSelected: boolean;
  onCopy: () => void;
  onDelete: () => void;
  onMouseEnter: () => void;
  children: ComponentChildren;
}

/** The selectable row of the clipboard and snippet lists: a click or Enter copies, Delete deletes. */
export function ViewCard({ isSelected, onCopy, onDelete, onMouseEnter, children }: ViewCardProps) {
  return (
    <div
      role="option"
      tabIndex={0}
      aria-selected={isSelected}
      class={isSelected ? 'view-card selected' : 'view-card'}
      onMouseDown={keepFieldFocus}
      onClick={onCopy}
      onKeyDown={cardKeyHandler(onCopy, onDelete)}
      onMouseEnter={onMouseEnter}
    >
      {children}
    </div>
  );
}
