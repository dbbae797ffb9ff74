// The launcher page's state and every reaction of the page: the query watcher, result assembly,
// the selection, the modes, executing a row, the reloads and the reset when the window is shown.
// Components draw these signals and call these methods; nothing here touches the DOM.
import { batch, computed, effect, signal, untracked } from '@preact/signals';
import { getImageActions } from '../actions/imageActions';
import { getInstantClientActions } from '../actions/instantActions';
import type { AppConfig, ClipboardImage, ClipboardItem, ProcessInfo, SearchResult, ShortcutStatus, SnippetItem, backend } from '../backend';
import { fileItem, processItem } from '../results/itemMappings';
import type { ItemAction, ResultItem } from '../results/resultItem';
import { assembleResults } from './assemble';
import { clampSelection, stepSelection } from './selection';

export type Mode = 'search' | 'clipboard' | 'snippets';
export type Backend = typeof backend;

export const DEFAULT_CONFIG: AppConfig = { shortcut: 'Alt+Space', hide_on_blur: true, theme: 'system', autostart: true };

const NEXT_MODE: Record<Mode, Mode> = { search: 'clipboard', clipboard: 'snippets', snippets: 'search' };
const FILE_SEARCH_DELAY_MS = 120;
const PROCESS_LIST_DELAY_MS = 100;

/** The quick actions that switch the view leave the window open. */
const VIEW_ACTION_IDS = new Set(['action-settings', 'action-clipboard', 'action-snippets']);
/** Processes stay listed after a kill; image actions hide the window themselves. */
const KEEP_OPEN_CATEGORIES = new Set(['Process', 'Image']);

/** Whether the window hides after an item's action has completed. */
export function hidesAfterAction(item: ResultItem): boolean {
  return !VIEW_ACTION_IDS.has(item.id) && !KEEP_OPEN_CATEGORIES.has(item.category);
}

/** The clipboard entries whose content or type contains the filter. */
export function filterClipboard(history: ClipboardItem[], query: string): ClipboardItem[] {
  const f = query.trim().toLowerCase();
  if (f === '') return history;
  return history.filter((item) => lowerCaseContent(item).includes(f) || item.item_type.toLowerCase().includes(f));
}

// Lower-casing a long history again on every keystroke cost far more than searching it (about
// 250 ms a key with the history at its size bound), so each entry's lower-cased text is kept as
// long as the entry itself; a reloaded history brings new entries and so new texts.
const lowerCased = new WeakMap<ClipboardItem, string>();
function lowerCaseContent(item: ClipboardItem): string {
  let text = lowerCased.get(item);
  if (text === undefined) {
    text = item.content.toLowerCase();
    lowerCased.set(item, text);
  }
  return text;
}

/**
 * What a failed action, delete or clear says in its view: the backend's own words when it gave a
 * text (a full or read-only disk, a process that may not be signalled), else the general sentence.
 */
function failureText(error: unknown, general: string): string {
  return typeof error === 'string' && error.trim() !== '' ? error : general;
}

/** The snippets whose trigger, title or content contains the filter. */
export function filterSnippets(snippets: SnippetItem[], query: string): SnippetItem[] {
  const f = query.trim().toLowerCase();
  if (f === '') return snippets;
  return snippets.filter((snippet) =>
    [snippet.trigger, snippet.title, snippet.content].some((text) => text.toLowerCase().includes(f)),
  );
}

/** The process filter of a "kill" query, or nothing when the query is not one. */
export function processFilter(query: string): string | undefined {
  const t = query.trim();
  if (!t.toLowerCase().startsWith('kill')) return undefined;
  return t.slice('kill'.length).trim();
}

export class Launcher {
  readonly mode = signal<Mode>('search');
  readonly query = signal('');
  readonly selectedIndex = signal(0);
  readonly config = signal<AppConfig>(DEFAULT_CONFIG);
  readonly fileResults = signal<SearchResult[]>([]);
  readonly processResults = signal<ProcessInfo[]>([]);
  readonly clipboardImage = signal<ClipboardImage | null>(null);
  readonly searching = signal(false);
  readonly clipboardHistory = signal<ClipboardItem[]>([]);
  readonly snippets = signal<SnippetItem[]>([]);
  readonly settingsOpen = signal(false);
  readonly editorOpen = signal(false);
  readonly editingSnippet = signal<SnippetItem | null>(null);
  readonly editorInitialContent = signal('');
  /**
   * Why the last action on a row, or the last delete or clear, in the current view failed, until
   * the next action there: typing, moving, switching the view or acting again dismisses it.
   */
  readonly viewError = signal<string | null>(null);

  /** Installed by the search header: focus the field on the next tick, selecting its text. */
  focusSearch: (selectAll?: boolean) => void = () => {};
  /** Installed by the page: bring the selected row into view with the least movement. */
  scrollSelectedIntoView: () => void = () => {};

  readonly results = computed(() =>
    assembleResults({
      query: this.query.value,
      imageActions: getImageActions(this.clipboardImage.value),
      instantActions: getInstantClientActions(
        this.query.value,
        this.snippets.value,
        () => this.openSettings(),
        () => this.selectMode('clipboard'),
        () => this.selectMode('snippets'),
      ),
      processItems: this.processResults.value.map((record) => processItem(record, this.processOperations)),
      fileItems: this.fileResults.value.map((record) => fileItem(record, this.backend)),
    }),
  );
  readonly clipboardList = computed(() => filterClipboard(this.clipboardHistory.value, this.query.value));
  readonly snippetsList = computed(() => filterSnippets(this.snippets.value, this.query.value));
  readonly currentLength = computed(() => {
    switch (this.mode.value) {
      case 'search':
        return this.results.value.length;
      case 'clipboard':
        return this.clipboardList.value.length;
      case 'snippets':
        return this.snippetsList.value.length;
    }
  });

  private debounceTimer: ReturnType<typeof setTimeout> | undefined;
  // Counts the watcher's runs. An answer is applied only while the run that asked for it is the
  // latest, so a slow answer for an older query never replaces a newer one on screen, and the
  // spinner of a newer search survives the end of an older one.
  private generation = 0;
  private readonly stopEffects: Array<() => void> = [];
  private savingSnippet = false;

  private readonly processOperations = {
    killProcess: (pid: number) => this.backend.killProcess(pid),
    killProcessesByName: (name: string) => this.backend.killProcessesByName(name),
    refresh: () => this.refreshProcesses(),
  };

  constructor(private readonly backend: Backend) {}

  /** Starts the query watcher and the selection clamp. */
  start(): void {
    this.stopEffects.push(
      effect(() => {
        this.mode.value;
        this.query.value;
        untracked(() => {
          this.viewError.value = null;
          this.watchQuery();
        });
      }),
      effect(() => {
        const length = this.currentLength.value;
        untracked(() => {
          this.selectedIndex.value = clampSelection(this.selectedIndex.value, length);
        });
      }),
    );
  }

  stop(): void {
    for (const stopEffect of this.stopEffects.splice(0)) stopEffect();
    clearTimeout(this.debounceTimer);
  }

  /** The page's first load: the config, then the lists one after another. */
  async initialLoad(): Promise<void> {
    try {
      const config = await this.backend.getConfig();
      if (config) this.config.value = config;
    } catch (error) {
      console.error('Get config error:', error);
    }
    await this.reloadClipboardHistory();
    await this.reloadSnippets();
    await this.reloadClipboardImage();
  }

  /** The window has just been shown: back to an empty search. */
  onSpotlightOpened(): void {
    batch(() => {
      this.settingsOpen.value = false;
      this.editorOpen.value = false;
      this.mode.value = 'search';
      this.query.value = '';
      this.fileResults.value = [];
      this.processResults.value = [];
      this.selectedIndex.value = 0;
      // Said about the last time the window was open; nothing to act on in a fresh search.
      this.viewError.value = null;
    });
    void this.reloadClipboardHistory();
    void this.reloadClipboardImage();
    this.focusSearch();
  }

  selectMode(mode: Mode): void {
    batch(() => {
      this.mode.value = mode;
      this.selectedIndex.value = 0;
    });
    if (mode === 'clipboard') {
      void this.reloadClipboardHistory();
      void this.reloadClipboardImage();
    } else if (mode === 'snippets') {
      void this.reloadSnippets();
    }
    this.focusSearch();
  }

  cycleMode(): void {
    this.selectMode(NEXT_MODE[this.mode.value]);
  }

  moveSelection(step: 1 | -1): void {
    this.viewError.value = null;
    this.selectedIndex.value = stepSelection(this.selectedIndex.value, this.currentLength.value, step);
    this.scrollSelectedIntoView();
  }

  /** Escape with text in the field: start over, in the same mode. */
  clearQuery(): void {
    batch(() => {
      this.query.value = '';
      this.fileResults.value = [];
      this.processResults.value = [];
    });
  }

  async hide(): Promise<void> {
    await this.backend.hideSpotlight();
  }

  openSettings(): void {
    this.settingsOpen.value = true;
  }

  closeSettings(): void {
    this.settingsOpen.value = false;
    this.focusSearch();
  }

  /** Sends the whole record; only once the backend has taken it does the page show it. */
  async updateConfig(newConfig: AppConfig): Promise<void> {
    await this.backend.updateConfig(newConfig);
    this.config.value = newConfig;
  }

  getAppVersion(): Promise<string> {
    return this.backend.getAppVersion();
  }

  getShortcutStatus(): Promise<ShortcutStatus> {
    return this.backend.getShortcutStatus();
  }

  openUrl(url: string): Promise<void> {
    return this.backend.openUrl(url);
  }

  /** A failed delete leaves the list as it was and says why in the view. */
  async deleteClipboardEntry(id: string): Promise<void> {
    await this.changeList('Failed to delete the clipboard entry', async () => {
      await this.backend.deleteClipboardItem(id);
      await this.reloadClipboardHistory();
    });
  }

  async clearClipboardHistory(): Promise<void> {
    await this.changeList('Failed to clear the clipboard history', async () => {
      await this.backend.clearClipboardHistory();
      this.clipboardHistory.value = [];
    });
  }

  saveEntryAsSnippet(entry: ClipboardItem): void {
    this.openEditor(null, entry.content);
  }

  newSnippet(): void {
    this.openEditor(null, '');
  }

  editSnippet(snippet: SnippetItem): void {
    this.openEditor(snippet, snippet.content);
  }

  /** The editor closes only after the backend has stored the snippet; a failure keeps what was typed. */
  async saveSnippet(snippet: SnippetItem): Promise<void> {
    // A second Enter while the first save is on its way would store a new snippet twice.
    if (this.savingSnippet) return;
    this.savingSnippet = true;
    try {
      await this.backend.saveSnippet(snippet);
    } finally {
      this.savingSnippet = false;
    }
    await this.reloadSnippets();
    this.closeEditor();
  }

  closeEditor(): void {
    this.editorOpen.value = false;
    this.focusSearch();
  }

  async deleteSnippet(id: string): Promise<void> {
    await this.changeList('Failed to delete the snippet', async () => {
      await this.backend.deleteSnippet(id);
      await this.reloadSnippets();
    });
  }

  /** Delete with nothing left to delete in the field: the selected card goes, if there is one. */
  async deleteSelection(): Promise<void> {
    const index = this.selectedIndex.value;
    if (this.mode.value === 'clipboard') {
      const entry = this.clipboardList.value[index];
      if (entry) await this.deleteClipboardEntry(entry.id);
    } else if (this.mode.value === 'snippets') {
      const snippet = this.snippetsList.value[index];
      if (snippet) await this.deleteSnippet(snippet.id);
    }
  }

  /** Enter: act on the selected row of the current mode. A failure leaves the window open. */
  async executeSelection(secondary: boolean): Promise<void> {
    const index = this.selectedIndex.value;
    switch (this.mode.value) {
      case 'search': {
        const item = this.results.value[index];
        if (!item) return;
        if (secondary && item.secondaryAction) await this.executeSecondary(item);
        else await this.execute(item);
        return;
      }
      case 'clipboard': {
        const entry = this.clipboardList.value[index];
        if (entry) await this.copyAndHide(entry.content);
        return;
      }
      case 'snippets': {
        const snippet = this.snippetsList.value[index];
        if (snippet) await this.copyAndHide(snippet.content);
        return;
      }
    }
  }

  /** A failed action leaves the window open and says why above the results. */
  async execute(item: ResultItem): Promise<void> {
    await this.runAction(item, item.action);
  }

  async executeSecondary(item: ResultItem): Promise<void> {
    if (!item.secondaryAction) return;
    await this.runAction(item, item.secondaryAction);
  }

  async copyAndHide(content: string): Promise<void> {
    this.viewError.value = null;
    await this.backend.copyToClipboard(content);
    await this.hide();
  }

  /** An image pasted as a file: offer it at once, in an empty search. */
  takePastedImage(image: ClipboardImage): void {
    batch(() => {
      this.clipboardImage.value = image;
      this.showEmptySearch();
    });
  }

  /** An image pasted without a file: the backend reads it from the clipboard. */
  async reloadPastedImage(): Promise<void> {
    await this.reloadClipboardImage();
    batch(() => this.showEmptySearch());
  }

  dismissImage(): void {
    batch(() => {
      this.clipboardImage.value = null;
      this.selectedIndex.value = 0;
    });
  }

  async reloadClipboardHistory(): Promise<void> {
    try {
      this.clipboardHistory.value = (await this.backend.getClipboardHistory()) ?? [];
    } catch (error) {
      console.error('Get clipboard history error:', error);
    }
  }

  async reloadSnippets(): Promise<void> {
    try {
      this.snippets.value = (await this.backend.getSnippets()) ?? [];
    } catch (error) {
      console.error('Get snippets error:', error);
    }
  }

  async reloadClipboardImage(): Promise<void> {
    try {
      this.clipboardImage.value = (await this.backend.getClipboardImage()) ?? null;
    } catch {
      this.clipboardImage.value = null;
    }
  }

  /** After a kill: the process list again, with the filter the field holds now. */
  async refreshProcesses(): Promise<void> {
    const filter = processFilter(this.query.value);
    if (filter !== undefined) await this.loadProcesses(filter, this.generation);
  }

  // The user can act on a failed action (unlock the screen by hand, end a process as its owner,
  // install a browser), so it is shown where they acted, as a failed change is below.
  private async runAction(item: ResultItem, action: ItemAction): Promise<void> {
    const mode = this.mode.value;
    this.viewError.value = null;
    try {
      await action();
    } catch (error) {
      console.error('Action failed:', error);
      if (this.mode.value === mode) this.viewError.value = failureText(error, 'The action could not be completed');
      return;
    }
    if (hidesAfterAction(item)) await this.hide();
  }

  // The user can act on a failed change (free space, fix the folder's rights, try again), so it
  // is shown rather than only logged. An answer that arrives after the user has left the view is
  // not shown in another one.
  private async changeList(general: string, change: () => Promise<void>): Promise<void> {
    const mode = this.mode.value;
    this.viewError.value = null;
    try {
      await change();
    } catch (error) {
      console.error(`${general}:`, error);
      if (this.mode.value === mode) this.viewError.value = failureText(error, general);
    }
  }

  private openEditor(snippet: SnippetItem | null, initialContent: string): void {
    batch(() => {
      this.viewError.value = null;
      this.editingSnippet.value = snippet;
      this.editorInitialContent.value = initialContent;
      this.editorOpen.value = true;
    });
  }

  private showEmptySearch(): void {
    this.mode.value = 'search';
    this.query.value = '';
    this.selectedIndex.value = 0;
  }

  private watchQuery(): void {
    clearTimeout(this.debounceTimer);
    this.debounceTimer = undefined;
    const generation = ++this.generation;
    const t = this.query.value.trim();
    if (this.mode.value !== 'search' || t === '') {
      batch(() => {
        this.fileResults.value = [];
        this.processResults.value = [];
        this.searching.value = false;
      });
      return;
    }
    if (t === 'cb') {
      batch(() => {
        this.selectMode('clipboard');
        this.query.value = '';
      });
      return;
    }
    const filter = processFilter(t);
    if (filter !== undefined) {
      batch(() => {
        this.fileResults.value = [];
        this.searching.value = false;
      });
      this.debounceTimer = setTimeout(() => void this.loadProcesses(filter, generation), PROCESS_LIST_DELAY_MS);
      return;
    }
    batch(() => {
      this.processResults.value = [];
      this.searching.value = true;
    });
    this.debounceTimer = setTimeout(() => void this.searchFiles(t, generation), FILE_SEARCH_DELAY_MS);
  }

  private async loadProcesses(filter: string, generation: number): Promise<void> {
    try {
      const processes = await this.backend.getRunningProcesses(filter || undefined);
      if (generation === this.generation) this.processResults.value = processes ?? [];
    } catch (error) {
      console.error('Get processes error:', error);
    }
  }

  private async searchFiles(query: string, generation: number): Promise<void> {
    let files: SearchResult[] = [];
    try {
      files = (await this.backend.searchComputer(query)) ?? [];
    } catch (error) {
      console.error('Search computer error:', error);
    }
    if (generation !== this.generation) return;
    batch(() => {
      this.fileResults.value = files;
      this.searching.value = false;
    });
  }
}
