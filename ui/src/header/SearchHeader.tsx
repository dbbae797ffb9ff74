import { useCallback, useEffect, useRef } from 'preact/hooks';
import type { ClipboardImage } from '../backend';
import { Spinner } from '../common/Spinner';
import type { Mode } from '../page/launcher';
import { browserImageReader, pastedImageRecord } from './pastedImage';

const PLACEHOLDERS: Record<Mode, string> = {
  search: 'Zoralt (files, apps, math, !snippets)...',
  clipboard: 'Search clipboard history...',
  snippets: 'Search snippets by name or !trigger...',
};

/** What the header offers the page. */
export interface SearchFieldControls {
  /** On the next tick: focus the field and, unless told otherwise, select its whole text. */
  focus(selectAll?: boolean): void;
  clear(): void;
}

export interface SearchHeaderProps {
  activeMode: Mode;
  searchQuery: string;
  isLoading?: boolean;
  onQueryChange: (text: string) => void;
  onSelectMode: (mode: Mode) => void;
  onOpenSettings: () => void;
  onPasteImageData: (image: ClipboardImage) => void;
  onPasteImage: () => void;
  onControls?: (controls: SearchFieldControls) => void;
}

export function SearchHeader(props: SearchHeaderProps) {
  const { activeMode, searchQuery, isLoading = false, onQueryChange, onSelectMode, onOpenSettings } = props;
  const field = useRef<HTMLInputElement>(null);
  // The page hands new handlers on every drawing; the controls it keeps from the first must
  // still reach the current ones.
  const latest = useRef(props);
  latest.current = props;

  const focus = useCallback((selectAll = true) => {
    setTimeout(() => {
      const input = field.current;
      if (!input) return;
      input.focus();
      if (selectAll) input.select();
    }, 0);
  }, []);
  const clear = useCallback(() => {
    latest.current.onQueryChange('');
    focus();
  }, [focus]);

  useEffect(() => {
    latest.current.onControls?.({ focus, clear });
    focus();
  }, [focus, clear]);

  const onPaste = (event: ClipboardEvent) => {
    const items = Array.from(event.clipboardData?.items ?? []);
    const image = items.find((item) => item.type.startsWith('image/'));
    if (!image) return;
    event.preventDefault();
    const file = image.getAsFile();
    if (!file) {
      props.onPasteImage();
      return;
    }
    pastedImageRecord(file, browserImageReader).then(props.onPasteImageData, (error) =>
      console.error('Pasted image error:', error),
    );
  };

  return (
    <header class="search-header">
      {activeMode === 'search' ? (
        isLoading ? (
          <Spinner size={16} />
        ) : (
          <SearchGlyph />
        )
      ) : (
        <button type="button" class="back-button" title="Back to Search (Esc)" onClick={() => onSelectMode('search')}>
          ← Search
        </button>
      )}
      <input
        ref={field}
        class="search-field"
        type="text"
        spellcheck={false}
        autocomplete="off"
        autocorrect="off"
        autocapitalize="off"
        placeholder={PLACEHOLDERS[activeMode]}
        value={searchQuery}
        onInput={(event) => onQueryChange(event.currentTarget.value)}
        onPaste={onPaste}
      />
      {searchQuery !== '' && (
        <button type="button" class="icon-button" title="Clear search" onClick={clear}>
          ✕
        </button>
      )}
      <button type="button" class="icon-button" title="Launcher Settings" aria-label="Settings" onClick={onOpenSettings}>
        ⚙️
      </button>
    </header>
  );
}

function SearchGlyph() {
  return (
    <svg class="search-glyph" width="18" height="18" viewBox="0 0 24 24" fill="none" aria-hidden="true">
      <circle cx="11" cy="11" r="7" stroke="currentColor" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round" />
      <path d="M20 20l-3.8-3.8" stroke="currentColor" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round" />
    </svg>
  );
}
