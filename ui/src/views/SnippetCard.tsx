import type { SnippetItem } from '../backend';
import { buttonOnly } from './cardEvents';
import { ViewCard } from './ViewCard';

export interface SnippetCardProps {
  item: SnippetItem;
  isSelected: boolean;
  onCopy: (item: SnippetItem) => void;
  onEdit: (item: SnippetItem) => void;
  onDelete: (id: string) => void;
  onMouseEnter: () => void;
}

export function SnippetCard({ item, isSelected, onCopy, onEdit, onDelete, onMouseEnter }: SnippetCardProps) {
  return (
    <ViewCard
      isSelected={isSelected}
      onCopy={() => onCopy(item)}
      onDelete={() => onDelete(item.id)}
      onMouseEnter={onMouseEnter}
    >
      <span class="card-icon">✂️</span>
      <div class="card-details">
        <div class="card-top-line">
          <span class="snippet-title">{item.title}</span>
          <span class="trigger-pill">{item.trigger}</span>
        </div>
        <div class="snippet-content" title={item.content}>
          {item.content}
        </div>
      </div>
      {isSelected && (
        <div class="card-actions">
          <button type="button" class="card-button" title="Edit Snippet" onClick={buttonOnly(() => onEdit(item))}>
            ✏️ Edit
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
