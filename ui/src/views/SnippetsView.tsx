import type { SnippetItem } from '../backend';
import { EmptyState } from '../common/EmptyState';
import { filterSnippets } from '../page/launcher';
import { keepFieldFocus } from './cardEvents';
import { SnippetCard } from './SnippetCard';
import { ViewError } from './ViewError';

export interface SnippetsViewProps {
  /** All held snippets; the view filters them with the page's rule, so its rows match the keys. */
  snippets: SnippetItem[];
  selectedIndex: number;
  searchQuery: string;
  onCopy: (snippet: SnippetItem) => void;
  onEdit: (snippet: SnippetItem) => void;
  onDelete: (id: string) => void;
  onNewSnippet: () => void;
  onSelectIndex: (index: number) => void;
  /** Why the last delete failed, shown until the page dismisses it. */
  errorText?: string;
}

export function SnippetsView(props: SnippetsViewProps) {
  const { selectedIndex, searchQuery, errorText } = props;
  const snippets = filterSnippets(props.snippets, searchQuery);
  return (
    <div class="view">
      <div class="view-toolbar">
        <span class="count-badge">{snippets.length} custom snippets</span>
        <button
          type="button"
          class="toolbar-button primary"
          title="Create new snippet"
          onMouseDown={keepFieldFocus}
          onClick={props.onNewSnippet}
        >
          + New Snippet
        </button>
      </div>
      {errorText && <ViewError text={errorText} />}
      {snippets.length === 0 ? (
        searchQuery !== '' ? (
          <EmptyState icon="✂️" title={`No snippets match "${searchQuery}"`} subtitle="Try searching for a different trigger" />
        ) : (
          <EmptyState
            icon="✂️"
            title="No custom snippets yet"
            subtitle="Click '+ New Snippet' to add quick text expanders like !email or !zoom"
          />
        )
      ) : (
        <div class="card-list scroll-area" role="listbox" aria-label="Snippets">
          {snippets.map((snippet, index) => (
            <SnippetCard
              key={snippet.id}
              item={snippet}
              isSelected={index === selectedIndex}
              onCopy={props.onCopy}
              onEdit={props.onEdit}
              onDelete={props.onDelete}
              onMouseEnter={() => props.onSelectIndex(index)}
            />
          ))}
        </div>
      )}
    </div>
  );
}
