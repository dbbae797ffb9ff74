import type { ClipboardItem } from '../backend';
import { EmptyState } from '../common/EmptyState';
import { ClipboardCard } from './ClipboardCard';
import { keepFieldFocus } from './cardEvents';
import { ViewError } from './ViewError';

export interface ClipboardViewProps {
  /** The clipboard list, already filtered by the page. */
  items: ClipboardItem[];
  selectedIndex: number;
  searchQuery: string;
  onCopy: (item: ClipboardItem) => void;
  onDelete: (id: string) => void;
  onClearAll: () => void;
  onSaveAsSnippet: (item: ClipboardItem) => void;
  onSelectIndex: (index: number) => void;
  /** Why the last delete or clear failed, shown until the page dismisses it. */
  errorText?: string;
}

export function ClipboardView(props: ClipboardViewProps) {
  const { items, selectedIndex, searchQuery, errorText } = props;
  if (items.length === 0) {
    return searchQuery !== '' ? (
      <EmptyState icon="📋" title={`No clipboard matches for "${searchQuery}"`} subtitle="Try searching for different keywords" />
    ) : (
      <EmptyState
        icon="📋"
        title="Clipboard History is Empty"
        subtitle="Copy any text, links, or code and they will automatically appear here"
      />
    );
  }
  return (
    <div class="view">
      <div class="view-toolbar">
        <span class="count-badge">{items.length} items in history</span>
        <button
          type="button"
          class="toolbar-button danger"
          title="Clear all history"
          onMouseDown={keepFieldFocus}
          onClick={props.onClearAll}
        >
          🗑️ Clear History
        </button>
      </div>
      {errorText && <ViewError text={errorText} />}
      <div class="card-list scroll-area" role="listbox" aria-label="Clipboard history">
        {items.map((item, index) => (
          <ClipboardCard
            key={item.id}
            item={item}
            isSelected={index === selectedIndex}
            onCopy={props.onCopy}
            onDelete={props.onDelete}
            onSaveAsSnippet={props.onSaveAsSnippet}
            onMouseEnter={() => props.onSelectIndex(index)}
          />
        ))}
      </div>
    </div>
  );
}
