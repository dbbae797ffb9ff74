import { useEffect, useRef } from 'preact/hooks';
import { listen } from '../bridge';
import { Footer } from '../header/Footer';
import { SearchHeader } from '../header/SearchHeader';
import { ResultList } from '../results/ResultList';
import type { ResultItem } from '../results/resultItem';
import { handleKey } from './keyboard';
import type { Launcher } from './launcher';

const reportFailure = (error: unknown) => console.error('Action failed:', error);

export function LauncherPage({ launcher }: { launcher: Launcher }) {
  const body = useRef<HTMLDivElement>(null);

  useEffect(() => {
    launcher.scrollSelectedIntoView = () =>
      requestAnimationFrame(() => body.current?.querySelector('.selected')?.scrollIntoView({ block: 'nearest' }));
    launcher.start();
    void launcher.initialLoad();
    const subscription = listen('spotlight-opened', () => launcher.onSpotlightOpened());
    subscription.catch((error) => console.error('Event subscription error:', error));
    const onKeyDown = (event: KeyboardEvent) => handleKey(launcher, event);
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      subscription.then((unlisten) => unlisten()).catch(() => {});
      launcher.stop();
    };
  }, [launcher]);

  const mode = launcher.mode.value;
  const query = launcher.query.value;

  return (
    <div class="window-area">
      <div class="launcher-frame">
        <SearchHeader
          activeMode={mode}
          searchQuery={query}
          isLoading={launcher.searching.value}
          onQueryChange={(text) => (launcher.query.value = text)}
          onSelectMode={(next) => launcher.selectMode(next)}
          onOpenSettings={() => launcher.openSettings()}
          onPasteImageData={(image) => launcher.takePastedImage(image)}
          onPasteImage={() => void launcher.reloadPastedImage()}
          onControls={(controls) => (launcher.focusSearch = controls.focus)}
        />
        <div class="mode-body" ref={body}>
          {mode === 'search' && (
            <ResultList
              results={launcher.results.value}
              selectedIndex={launcher.selectedIndex.value}
              searchQuery={query}
              onExecute={(item: ResultItem) => void launcher.execute(item).catch(reportFailure)}
              onSecondaryExecute={(item: ResultItem) => void launcher.executeSecondary(item).catch(reportFailure)}
              onSelectIndex={(index) => (launcher.selectedIndex.value = index)}
            />
          )}
        </div>
        <Footer currentShortcut={launcher.config.value.shortcut} activeMode={mode} />
      </div>
    </div>
  );
}
