import { KeyBadge } from '../common/KeyBadge';
import { Highlight } from './Highlight';
import { ItemIcon } from './ItemIcon';
import type { ResultItem } from './resultItem';
import { categoryPillVariant, openLabel } from './rowLabels';

export interface ResultRowProps {
  item: ResultItem;
  searchQuery: string;
  isSelected: boolean;
  onExecute: (item: ResultItem) => void;
  onSecondaryExecute: (item: ResultItem) => void;
  onMouseEnter: () => void;
}

export function ResultRow({ item, searchQuery, isSelected, onExecute, onSecondaryExecute, onMouseEnter }: ResultRowProps) {
  const label = openLabel(item.category);

  // The pointer never takes the focus from the search field, so the page's Enter is the only
  // one acting after a click; a row focused some other way acts on its own keys and keeps them.
  const keepFieldFocus = (event: MouseEvent) => event.preventDefault();
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    event.stopPropagation();
    onExecute(item);
  };
  const onSecondaryClick = (event: MouseEvent) => {
    event.stopPropagation();
    onSecondaryExecute(item);
  };

  return (
    <div
      role="option"
      tabIndex={0}
      aria-selected={isSelected}
      class={isSelected ? 'search-item-row selected' : 'search-item-row'}
      onMouseDown={keepFieldFocus}
      onClick={() => onExecute(item)}
      onKeyDown={onKeyDown}
      onMouseEnter={onMouseEnter}
    >
      {item.colorHex ? (
        <span class="color-swatch" style={{ background: item.colorHex }} />
      ) : (
        <ItemIcon icon={item.icon} iconUrl={item.iconUrl} />
      )}
      <div class="item-details">
        <div class="item-title-line">
          <span class="item-title">
            <Highlight text={item.title} query={searchQuery} />
          </span>
          {item.category !== '' && (
            <span class={`category-pill ${categoryPillVariant(item.category)}`}>{item.category}</span>
          )}
          {item.sizeStr && <span class="size-badge">{item.sizeStr}</span>}
        </div>
        {item.subtitle && (
          <div class="item-subtitle" title={item.subtitle}>
            <Highlight text={item.subtitle} query={searchQuery} />
          </div>
        )}
      </div>
      {isSelected && (
        <div class="item-actions">
          {item.secondaryAction && (
            <button type="button" class="secondary-button" title="Secondary action (Shift + Enter)" onClick={onSecondaryClick}>
              {item.secondaryActionTitle || '📂 Reveal'} <KeyBadge text="⇧↵" />
            </button>
          )}
          <span class={label.terminate ? 'open-pill terminate' : 'open-pill'}>{label.text}</span>
        </div>
      )}
    </div>
  );
}
