import type { ClipboardItem } from '../backend';
import { formatRelativeTime } from '../converters';
import { buttonOnly } from './cardEvents';
import { ViewCard } from './ViewCard';
import { clipboardTypeIcon, typePillClass } from './clipboardTypes';

export interface ClipboardCardProps {
  item: ClipboardItem;
  isSelected: boolean;
  onCopy: (item: ClipboardItem) => void;
  onDelete: (id: string) => void;
  onSaveAsSnippet: (item: ClipboardItem) => void;
  onMouseEnter: () => void;
}

// Copied text is drawn only as text children and attribute values, never as markup.
export function ClipboardCard({ item, isSelected, onCopy, onDelete, onSaveAsSnippet, onMouseEnter }: ClipboardCardProps) {
  return (
    <ViewCard
      isSelected={isSelected}
      onCopy={() => onCopy(item)}
      onDelete={() => onDelete(item.id)}
      onMouseEnter={onMouseEnter}
    >
      <span class="card-icon">{clipboardTypeIcon(item.item_type)}</span>
      <div class="card-details">
        <div class="card-top-line">
          <span class="clipboard-preview">{item.preview}</span>
          <span class="card-time">{formatRelativeTime(item.copied_at)}</span>
        </div>
        <div class="card-meta">
          <span class={typePillClass(item.item_type)}>{item.item_type}</span>
          <span>{item.char_count} chars</span>
          {item.line_count > 1 && <span>{item.line_count} lines</span>}
        </div>
      </div>
      {isSelected && (
        <div class="card-actions">
          <button type="button" class="card-button" title="Save as Snippet" onClick={buttonOnly(() => onSaveAsSnippet(item))}>
            ★ Snippet
          </button>
          <button type="button" class="card-button danger" title="Delete (Del)" onClick={buttonOnly(() => onDelete(item.id))}>
            🗑️
          </button>
          <span class="open-pill">↵ Copy</span>
        </div>
      )}
    </ViewCard>
  );
}
