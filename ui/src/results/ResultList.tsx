import { ResultRow } from './ResultRow';
import type { ResultItem } from './resultItem';

export interface ResultListProps {
  results: ResultItem[];
  selectedIndex: number;
  searchQuery: string;
  onExecute: (item: ResultItem) => void;
  onSecondaryExecute: (item: ResultItem) => void;
  onSelectIndex: (index: number) => void;
}

export function ResultList({ results, selectedIndex, searchQuery, onExecute, onSecondaryExecute, onSelectIndex }: ResultListProps) {
  return (
    <div class="result-list scroll-area" role="listbox" aria-label="Search results">
      {results.map((item, index) => (
        <ResultRow
          key={index}
          item={item}
          searchQuery={searchQuery}
          isSelected={index === selectedIndex}
          onExecute={onExecute}
          onSecondaryExecute={onSecondaryExecute}
          onMouseEnter={() => onSelectIndex(index)}
        />
      ))}
    </div>
  );
}
