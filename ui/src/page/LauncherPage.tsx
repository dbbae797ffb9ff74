import { useEffect, useRef } from 'preact/hooks';
import { listen } from '../bridge';
import { Footer } from '../header/Footer';
import { SearchHeader } from '../header/SearchHeader';
import { ResultList } from '../results/ResultList';
import type { ResultItem } from '../results/resultItem';
import { BUILD_ABOUT } from '../settings/aboutLinks';
import { SettingsView } from '../settings/SettingsView';
import { ClipboardView } from '../views/ClipboardView';
import { ImageTray } from '../views/ImageTray';
import { SnippetEditor } from '../views/SnippetEditor';
import { SnippetsView } from '../views/SnippetsView';
import { ViewError } from '../views/ViewError';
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
  const selectedIndex = launcher.selectedIndex.value;
  const image = launcher.clipboardImage.value;
  const viewError = launcher.viewError.value ?? undefined;
  const selectIndex = (index: number) => (launcher.selectedIndex.value = index);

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
        {mode === 'search' && image && <ImageTray image={image} onDismiss={() => launcher.dismissImage()} />}
        <div class="mode-body" ref={body}>
          {mode === 'search' && viewError && <ViewError text={viewError} />}
          {mode === 'search' && (
            <ResultList
              results={launcher.results.value}
              selectedIndex={selectedIndex}
              searchQuery={query}
              onExecute={(item: ResultItem) => void launcher.execute(item).catch(reportFailure)}
              onSecondaryExecute={(item: ResultItem) => void launcher.executeSecondary(item).catch(reportFailure)}
              onSelectIndex={selectIndex}
            />
          )}
          {mode === 'clipboard' && (
            <ClipboardView
              items={launcher.clipboardList.value}
              selectedIndex={selectedIndex}
              searchQuery={query}
              onCopy={(entry) => void launcher.copyAndHide(entry.content).catch(reportFailure)}
              onDelete={(id) => void launcher.deleteClipboardEntry(id)}
              onClearAll={() => void launcher.clearClipboardHistory()}
              errorText={viewError}
              onSaveAsSnippet={(entry) => launcher.saveEntryAsSnippet(entry)}
              onSelectIndex={selectIndex}
            />
          )}
          {mode === 'snippets' && (
            <SnippetsView
              snippets={launcher.snippets.value}
              selectedIndex={selectedIndex}
              searchQuery={query}
              onCopy={(snippet) => void launcher.copyAndHide(snippet.content).catch(reportFailure)}
              onEdit={(snippet) => launcher.editSnippet(snippet)}
              onDelete={(id) => void launcher.deleteSnippet(id)}
              errorText={viewError}
              onNewSnippet={() => launcher.newSnippet()}
              onSelectIndex={selectIndex}
            />
          )}
        </div>
        <Footer currentShortcut={launcher.config.value.shortcut} activeMode={mode} />
      </div>
      {launcher.settingsOpen.value && (
        <SettingsView
          config={launcher.config.value}
          onUpdateConfig={(config) => launcher.updateConfig(config)}
          onClose={() => launcher.closeSettings()}
          getAppVersion={() => launcher.getAppVersion()}
          getShortcutStatus={() => launcher.getShortcutStatus()}
          openUrl={(url) => launcher.openUrl(url)}
          about={BUILD_ABOUT}
        />
      )}
      {launcher.editorOpen.value && (
        <SnippetEditor
          initialSnippet={launcher.editingSnippet.value}
          initialContent={launcher.editorInitialContent.value}
          onSave={(snippet) => void launcher.saveSnippet(snippet).catch(reportFailure)}
          onClose={() => launcher.closeEditor()}
        />
      )}
    </div>
  );
}
