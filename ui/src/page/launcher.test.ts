// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ClipboardItem, ProcessInfo, SearchResult, SnippetItem } from '../backend';
import { handleKey } from './keyboard';
import { type Backend, Launcher } from './launcher';

/** A backend whose every command answers null unless a test says otherwise. */
function fakeBackend() {
  const answer = () => vi.fn(async (..._args: unknown[]): Promise<unknown> => null);
  return {
    getConfig: answer(),
    getClipboardHistory: answer(),
    getSnippets: answer(),
    getClipboardImage: answer(),
    searchComputer: answer(),
    getRunningProcesses: answer(),
    openPath: answer(),
    showPathInFolder: answer(),
    killProcess: answer(),
    killProcessesByName: answer(),
    lockScreen: answer(),
    copyToClipboard: answer(),
    hideSpotlight: answer(),
    openUrl: answer(),
    deleteClipboardItem: answer(),
    clearClipboardHistory: answer(),
    saveSnippet: answer(),
    deleteSnippet: answer(),
    updateConfig: answer(),
    getAppVersion: answer(),
  };
}

// The instant actions reach the backend through the module itself; it is the same fake.
const shared = vi.hoisted(() => ({ backend: {} as Record<string, unknown> }));
vi.mock('../backend', () => ({ backend: shared.backend }));

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

const file = (name: string): SearchResult => ({
  id: name,
  name,
  path: `/home/u/${name}`,
  category: 'Document',
  icon: '📄',
  size_str: '1.0 KB',
});
const proc = (pid: number, name: string): ProcessInfo => ({ pid, name, memory_mb: 1, memory_str: '1.0 MB' });

const press = (key: string, shiftKey = false) => ({ key, shiftKey, preventDefault: vi.fn() });

let backend: ReturnType<typeof fakeBackend>;
let launcher: Launcher;

beforeEach(() => {
  vi.useFakeTimers();
  backend = fakeBackend();
  for (const key of Object.keys(shared.backend)) delete shared.backend[key];
  Object.assign(shared.backend, backend);
  launcher = new Launcher(backend as unknown as Backend);
  launcher.start();
});

afterEach(() => {
  launcher.stop();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('query watcher', () => {
  it('searches files 120 ms after the last change, with the spinner on until the answer', async () => {
    backend.searchComputer.mockResolvedValue([file('report.pdf')]);
    launcher.query.value = 'rep';
    await vi.advanceTimersByTimeAsync(100);
    launcher.query.value = ' Report ';
    expect(launcher.searching.value).toBe(true);
    await vi.advanceTimersByTimeAsync(119);
    expect(backend.searchComputer).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(backend.searchComputer).toHaveBeenCalledExactlyOnceWith('Report');
    expect(launcher.searching.value).toBe(false);
    expect(launcher.fileResults.value.map((record) => record.name)).toEqual(['report.pdf']);
  });

  it.each([
    ['kill', undefined],
    ['kill  chrome', 'chrome'],
    ['KILL Code ', 'Code'],
    ['killer', 'er'],
  ])('%j asks for processes after 100 ms with the filter %j', async (query, filter) => {
    launcher.fileResults.value = [file('old.txt')];
    launcher.query.value = query;
    expect(launcher.fileResults.value).toEqual([]);
    expect(launcher.searching.value).toBe(false);
    await vi.advanceTimersByTimeAsync(100);
    expect(backend.getRunningProcesses).toHaveBeenCalledExactlyOnceWith(filter);
    expect(backend.searchComputer).not.toHaveBeenCalled();
  });

  it('switches to the clipboard on "cb" alone, and searches "CB" and "cb x" as text', async () => {
    launcher.query.value = 'CB';
    launcher.query.value = 'cb x';
    expect(launcher.mode.value).toBe('search');
    launcher.query.value = ' cb ';
    expect(launcher.mode.value).toBe('clipboard');
    expect(launcher.query.value).toBe('');
    await vi.advanceTimersByTimeAsync(500);
    expect(backend.searchComputer).not.toHaveBeenCalled();
    expect(backend.getClipboardHistory).toHaveBeenCalled();
  });

  it('never lets an older answer replace a newer one, nor stop the newer spinner', async () => {
    const older = deferred<SearchResult[]>();
    const newer = deferred<SearchResult[]>();
    backend.searchComputer.mockReturnValueOnce(older.promise).mockReturnValueOnce(newer.promise);
    launcher.query.value = 'a';
    await vi.advanceTimersByTimeAsync(120);
    launcher.query.value = 'ab';
    await vi.advanceTimersByTimeAsync(120);
    older.resolve([file('a.txt')]);
    await vi.advanceTimersByTimeAsync(0);
    expect(launcher.fileResults.value).toEqual([]);
    expect(launcher.searching.value).toBe(true);
    newer.resolve([file('ab.txt')]);
    await vi.advanceTimersByTimeAsync(0);
    expect(launcher.fileResults.value.map((record) => record.name)).toEqual(['ab.txt']);
    expect(launcher.searching.value).toBe(false);
  });

  it('logs a failed search, empties the files and stops the spinner; a failed process list keeps the old one', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    launcher.fileResults.value = [file('old.txt')];
    backend.searchComputer.mockRejectedValue('walk failed');
    launcher.query.value = 'x';
    await vi.advanceTimersByTimeAsync(120);
    expect(errors).toHaveBeenCalledWith('Search computer error:', 'walk failed');
    expect(launcher.fileResults.value).toEqual([]);
    expect(launcher.searching.value).toBe(false);

    launcher.processResults.value = [proc(1, 'init')];
    backend.getRunningProcesses.mockRejectedValue('proc unreadable');
    launcher.query.value = 'kill';
    await vi.advanceTimersByTimeAsync(100);
    expect(errors).toHaveBeenCalledWith('Get processes error:', 'proc unreadable');
    expect(launcher.processResults.value).toEqual([proc(1, 'init')]);
  });
});

describe('keys', () => {
  it('walks Escape back from a filtered clipboard to hiding the window', () => {
    launcher.selectMode('clipboard');
    launcher.query.value = 'abc';
    handleKey(launcher, press('Escape'));
    expect([launcher.mode.value, launcher.query.value]).toEqual(['clipboard', '']);
    handleKey(launcher, press('Escape'));
    expect(launcher.mode.value).toBe('search');
    expect(backend.hideSpotlight).not.toHaveBeenCalled();
    handleKey(launcher, press('Escape'));
    expect(backend.hideSpotlight).toHaveBeenCalledTimes(1);
  });

  it('keeps a modifier pressed alone, in every mode and with a dialog open, and only that', () => {
    for (const open of [false, true]) {
      launcher.settingsOpen.value = open;
      const alt = press('Alt');
      expect(handleKey(launcher, alt)).toBe(false);
      expect(alt.preventDefault).toHaveBeenCalled();
    }
    const letter = press('a');
    handleKey(launcher, letter);
    expect(letter.preventDefault).not.toHaveBeenCalled();
  });

  it('cycles the modes with Tab, resetting the selection and keeping the query as the filter', () => {
    launcher.query.value = 'x';
    launcher.selectedIndex.value = 2;
    const tab = press('Tab', true);
    handleKey(launcher, tab);
    expect(tab.preventDefault).toHaveBeenCalled();
    expect([launcher.mode.value, launcher.selectedIndex.value, launcher.query.value]).toEqual(['clipboard', 0, 'x']);
    handleKey(launcher, press('Tab'));
    expect(launcher.mode.value).toBe('snippets');
    expect(backend.getSnippets).toHaveBeenCalled();
    handleKey(launcher, press('Tab'));
    expect(launcher.mode.value).toBe('search');
  });

  it('wraps the arrows at both ends and moves nothing in an empty list', () => {
    launcher.selectMode('clipboard');
    launcher.clipboardHistory.value = ['a', 'b', 'c'].map((content, index) => ({
      id: String(index),
      content,
      preview: content,
      item_type: 'text',
      copied_at: 0,
      char_count: 1,
      line_count: 1,
    }));
    handleKey(launcher, press('ArrowUp'));
    expect(launcher.selectedIndex.value).toBe(2);
    handleKey(launcher, press('ArrowDown'));
    expect(launcher.selectedIndex.value).toBe(0);
    launcher.query.value = 'nothing matches';
    const down = press('ArrowDown');
    expect(handleKey(launcher, down)).toBe(true);
    expect(down.preventDefault).toHaveBeenCalled();
    expect(launcher.selectedIndex.value).toBe(0);
  });

  it('ignores every key while a dialog is open', () => {
    launcher.settingsOpen.value = true;
    expect(handleKey(launcher, press('Tab'))).toBe(false);
    expect(handleKey(launcher, press('Escape'))).toBe(false);
    expect(launcher.mode.value).toBe('search');
    launcher.settingsOpen.value = false;
    launcher.editorOpen.value = true;
    expect(handleKey(launcher, press('Enter'))).toBe(false);
  });

  it('selects the last row when the list shrinks under the selection', () => {
    launcher.selectMode('clipboard');
    const entry = (id: string) => ({ id, content: id, preview: id, item_type: 'text', copied_at: 0, char_count: 1, line_count: 1 });
    launcher.clipboardHistory.value = ['a', 'b', 'c', 'd'].map(entry);
    launcher.selectedIndex.value = 3;
    launcher.clipboardHistory.value = ['a', 'b'].map(entry);
    expect(launcher.selectedIndex.value).toBe(1);
    launcher.clipboardHistory.value = [];
    expect(launcher.selectedIndex.value).toBe(0);
  });
});

describe('Delete in the clipboard and snippet views', () => {
  const entry = (id: string): ClipboardItem => ({ id, content: id, preview: id, item_type: 'Text', copied_at: 0, char_count: 1, line_count: 1 });
  const snippet = (id: string): SnippetItem => ({ id, title: id, trigger: `!${id}`, content: id, created_at: 1 });

  /** The search field as the page has it: its text, with the caret or a selection in it. */
  function field(text: string, start = text.length, end = start): HTMLInputElement {
    const input = document.createElement('input');
    input.type = 'text';
    input.value = text;
    input.setSelectionRange(start, end);
    return input;
  }
  const deleteIn = (target: EventTarget | null) => ({ key: 'Delete', shiftKey: false, target, preventDefault: vi.fn() });

  async function showList(mode: 'clipboard' | 'snippets', query: string, selected: number) {
    launcher.selectMode(mode);
    // Entering the view reloads its list; the lists below replace that answer.
    await vi.advanceTimersByTimeAsync(0);
    launcher.clipboardHistory.value = ['ab1', 'ab2', 'cd3'].map(entry);
    launcher.snippets.value = ['ab1', 'ab2', 'cd3'].map(snippet);
    launcher.query.value = query;
    launcher.selectedIndex.value = selected;
  }

  it.each([
    ['the caret at the end of the filter', 'ab2', 'clipboard', 'ab', 1, field('ab')],
    ['an empty field', 'cd3', 'clipboard', '', 2, field('')],
    ['the focus outside any text field', 'ab1', 'clipboard', '', 0, document.body],
    ['the caret at the end, in the snippets', 'ab2', 'snippets', 'ab', 1, field('ab')],
    ['the caret inside the filter', undefined, 'clipboard', 'ab', 1, field('ab', 1)],
    ['the caret at the start', undefined, 'snippets', 'ab', 0, field('ab', 0)],
    ['text selected up to the end', undefined, 'clipboard', 'ab', 1, field('ab', 0, 2)],
    ['no card left by the filter', undefined, 'clipboard', 'zz', 0, field('zz')],
    ['no card left by the filter, in the snippets', undefined, 'snippets', 'zz', 0, field('zz')],
  ] as const)('with %s, deletes %j', async (_case, deleted, mode, query, selected, target) => {
    await showList(mode, query, selected);
    const press = deleteIn(target);
    const taken = handleKey(launcher, press);
    const removeCommand = mode === 'clipboard' ? backend.deleteClipboardItem : backend.deleteSnippet;
    if (deleted === undefined) {
      // Left to the field, which edits its text as usual.
      expect(taken).toBe(false);
      expect(press.preventDefault).not.toHaveBeenCalled();
      expect(removeCommand).not.toHaveBeenCalled();
    } else {
      expect(taken).toBe(true);
      expect(removeCommand).toHaveBeenCalledExactlyOnceWith(deleted);
    }
    expect(backend.deleteClipboardItem.mock.calls.length + backend.deleteSnippet.mock.calls.length).toBe(deleted ? 1 : 0);
  });

  it('leaves Delete to the field in search mode', () => {
    launcher.query.value = 'abc';
    expect(handleKey(launcher, deleteIn(field('abc')))).toBe(false);
    expect(backend.deleteClipboardItem).not.toHaveBeenCalled();
    expect(backend.deleteSnippet).not.toHaveBeenCalled();
  });

  it('selects the new last card after deleting the last one, without asking', async () => {
    await showList('clipboard', '', 2);
    backend.getClipboardHistory.mockResolvedValue(['ab1', 'ab2'].map(entry));
    handleKey(launcher, deleteIn(field('')));
    await vi.advanceTimersByTimeAsync(0);
    expect(backend.deleteClipboardItem).toHaveBeenCalledExactlyOnceWith('cd3');
    expect(launcher.clipboardHistory.value.map((item) => item.id)).toEqual(['ab1', 'ab2']);
    expect(launcher.selectedIndex.value).toBe(1);
  });
});

describe('a failed delete or clear', () => {
  const entry = (id: string): ClipboardItem => ({ id, content: id, preview: id, item_type: 'Text', copied_at: 0, char_count: 1, line_count: 1 });
  const diskFull = 'Failed to write zor_clipboard.json: No space left on device';

  beforeEach(async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    launcher.selectMode('clipboard');
    await vi.advanceTimersByTimeAsync(0);
    launcher.clipboardHistory.value = [entry('a'), entry('b')];
    launcher.snippets.value = [{ id: 's', title: 'Mail', trigger: '!mail', content: 'a@b', created_at: 1 }];
  });

  it.each([
    ['deleting an entry', (l: Launcher) => l.deleteClipboardEntry('a'), 'deleteClipboardItem'],
    ['clearing the history', (l: Launcher) => l.clearClipboardHistory(), 'clearClipboardHistory'],
    ['deleting a snippet', (l: Launcher) => l.deleteSnippet('s'), 'deleteSnippet'],
  ] as const)('when %s, shows the backend\'s words and keeps the list', async (_case, act, command) => {
    backend[command].mockRejectedValue(diskFull);
    await act(launcher);
    expect(launcher.viewError.value).toBe(diskFull);
    expect(launcher.clipboardHistory.value.map((item) => item.id)).toEqual(['a', 'b']);
    expect(launcher.snippets.value.map((item) => item.id)).toEqual(['s']);
  });

  it('says what failed when the backend gave no text', async () => {
    backend.clearClipboardHistory.mockRejectedValue(new Error('The launcher bridge is not available'));
    await launcher.clearClipboardHistory();
    expect(launcher.viewError.value).toBe('Failed to clear the clipboard history');
  });

  it.each([
    ['typing', (l: Launcher) => (l.query.value = 'a')],
    ['moving the selection', (l: Launcher) => l.moveSelection(1)],
    ['switching the view', (l: Launcher) => l.cycleMode()],
    ['opening the editor', (l: Launcher) => l.saveEntryAsSnippet(entry('a'))],
    ['a delete that succeeds', (l: Launcher) => void l.deleteClipboardEntry('b')],
  ])('is dismissed by %s', async (_case, next) => {
    backend.deleteClipboardItem.mockRejectedValueOnce(diskFull);
    await launcher.deleteClipboardEntry('a');
    expect(launcher.viewError.value).toBe(diskFull);
    next(launcher);
    await vi.advanceTimersByTimeAsync(0);
    expect(launcher.viewError.value).toBeNull();
  });

  it('is not shown in another view when its answer arrives after the user left', async () => {
    let refuse!: (error: string) => void;
    backend.deleteClipboardItem.mockReturnValue(new Promise((_done, fail) => (refuse = fail)));
    const deleting = launcher.deleteClipboardEntry('a');
    launcher.selectMode('snippets');
    refuse(diskFull);
    await deleting;
    expect(launcher.viewError.value).toBeNull();
  });
});

describe('executing the selection', () => {
  async function searchFor(query: string, files: SearchResult[] = []) {
    backend.searchComputer.mockResolvedValue(files);
    launcher.query.value = query;
    await vi.advanceTimersByTimeAsync(120);
  }

  it('opens a file with Enter and hides; reveals it with Shift+Enter and hides', async () => {
    await searchFor('report', [file('report.pdf')]);
    launcher.selectedIndex.value = launcher.results.value.findIndex((item) => item.id === 'file-/home/u/report.pdf');
    await launcher.executeSelection(false);
    expect(backend.openPath).toHaveBeenCalledWith('/home/u/report.pdf');
    expect(backend.hideSpotlight).toHaveBeenCalledTimes(1);
    await launcher.executeSelection(true);
    expect(backend.showPathInFolder).toHaveBeenCalledWith('/home/u/report.pdf');
    expect(backend.hideSpotlight).toHaveBeenCalledTimes(2);
  });

  it('kills a process, keeps the window open and asks again with the same filter', async () => {
    backend.getRunningProcesses.mockResolvedValue([proc(7, 'sleep')]);
    launcher.query.value = 'kill sle';
    await vi.advanceTimersByTimeAsync(100);
    launcher.selectedIndex.value = launcher.results.value.findIndex((item) => item.id === 'proc-7');
    await launcher.executeSelection(false);
    expect(backend.killProcess).toHaveBeenCalledWith(7);
    expect(backend.getRunningProcesses).toHaveBeenLastCalledWith('sle');
    expect(backend.getRunningProcesses).toHaveBeenCalledTimes(2);
    expect(backend.hideSpotlight).not.toHaveBeenCalled();
  });

  it('runs the primary action of an item without a secondary one on Shift+Enter, then hides', async () => {
    launcher.query.value = '2+3';
    expect(launcher.results.value[0]).toMatchObject({ id: 'calc-result', title: '5' });
    launcher.selectedIndex.value = 0;
    await launcher.executeSelection(true);
    expect(backend.copyToClipboard).toHaveBeenCalledWith('5');
    expect(backend.hideSpotlight).toHaveBeenCalledTimes(1);
  });

  it('leaves the window open with the same selection when the copy fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    backend.copyToClipboard.mockRejectedValue('clipboard held by another party');
    launcher.query.value = '2+3';
    await launcher.executeSelection(false);
    expect(backend.hideSpotlight).not.toHaveBeenCalled();
    expect(launcher.selectedIndex.value).toBe(0);
  });

  it('opens the clipboard filtered by the query from "Clipboard History", leaving the window open', async () => {
    launcher.query.value = 'clip';
    launcher.selectedIndex.value = launcher.results.value.findIndex((item) => item.id === 'action-clipboard');
    await launcher.executeSelection(false);
    expect([launcher.mode.value, launcher.query.value]).toEqual(['clipboard', 'clip']);
    expect(backend.hideSpotlight).not.toHaveBeenCalled();
  });

  it('copies the selected clipboard entry and hides', async () => {
    launcher.selectMode('clipboard');
    launcher.clipboardHistory.value = [
      { id: '1', content: 'first', preview: 'first', item_type: 'text', copied_at: 0, char_count: 5, line_count: 1 },
      { id: '2', content: 'second', preview: 'second', item_type: 'text', copied_at: 0, char_count: 6, line_count: 1 },
    ];
    launcher.selectedIndex.value = 1;
    await launcher.executeSelection(false);
    expect(backend.copyToClipboard).toHaveBeenCalledWith('second');
    expect(backend.hideSpotlight).toHaveBeenCalledTimes(1);
  });
});

describe('a failed action in the search view', () => {
  const noLocker = 'The screen could not be locked: no screen locker answered';
  const noBrowser = 'Failed to open link in browser: no program takes https links';

  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });

  it.each([
    ['Enter on a power action', 'power-lock', false, noLocker, noLocker],
    ['Shift+Enter on a file', 'file-/home/u/lock.txt', true, 'Failed to reveal: gone', 'Failed to reveal: gone'],
    ['a failure without words', 'power-lock', false, new Error('The launcher bridge is not available'), 'The action could not be completed'],
  ] as const)('after %s, says why and leaves the window open', async (_case, id, secondary, refusal, shown) => {
    backend.searchComputer.mockResolvedValue([file('lock.txt')]);
    backend.lockScreen.mockRejectedValue(refusal);
    backend.showPathInFolder.mockRejectedValue(refusal);
    launcher.query.value = 'lock';
    await vi.advanceTimersByTimeAsync(120);
    launcher.selectedIndex.value = launcher.results.value.findIndex((item) => item.id === id);
    await launcher.executeSelection(secondary);
    expect(launcher.viewError.value).toBe(shown);
    expect(backend.hideSpotlight).not.toHaveBeenCalled();
  });

  // A web search from the empty field, so that showing the window again changes no query.
  async function failSearch(): Promise<void> {
    backend.openUrl.mockRejectedValueOnce(noBrowser);
    launcher.selectedIndex.value = launcher.results.value.findIndex((item) => item.id === 'action-search-google');
    await launcher.executeSelection(false);
    expect(launcher.viewError.value).toBe(noBrowser);
  }

  it.each([
    ['the next keystroke in the field', (l: Launcher) => void (l.query.value = 'g')],
    ['moving the selection', (l: Launcher) => l.moveSelection(1)],
    ['switching the view', (l: Launcher) => l.cycleMode()],
    ['showing the window again', (l: Launcher) => l.onSpotlightOpened()],
  ])('is dismissed by %s', async (_case, next) => {
    await failSearch();
    next(launcher);
    await vi.advanceTimersByTimeAsync(0);
    expect(launcher.viewError.value).toBeNull();
  });

  it('is dismissed by trying again; an action that succeeds hides the window as before', async () => {
    await failSearch();
    await launcher.executeSelection(false);
    expect(launcher.viewError.value).toBeNull();
    expect(backend.openUrl).toHaveBeenCalledTimes(2);
    expect(backend.hideSpotlight).toHaveBeenCalledTimes(1);
  });

  it('after a refused kill, lists the processes again and says why', async () => {
    backend.getRunningProcesses.mockResolvedValueOnce([proc(1, 'init'), proc(7, 'sleep')]).mockResolvedValueOnce([proc(1, 'init')]);
    backend.killProcess.mockRejectedValue('Operation not permitted');
    launcher.query.value = 'kill i';
    await vi.advanceTimersByTimeAsync(100);
    launcher.selectedIndex.value = launcher.results.value.findIndex((item) => item.id === 'proc-7');
    await launcher.executeSelection(false);
    expect(backend.getRunningProcesses).toHaveBeenCalledTimes(2);
    expect(launcher.results.value.filter((item) => item.category === 'Process').map((item) => item.id)).toEqual(['proc-1']);
    expect(launcher.viewError.value).toBe('Operation not permitted');
    expect(backend.hideSpotlight).not.toHaveBeenCalled();
  });

  it('is not shown in another view when the failure arrives after the user left', async () => {
    let refuse!: (error: string) => void;
    backend.lockScreen.mockReturnValue(new Promise((_done, fail) => (refuse = fail)));
    launcher.query.value = 'lock';
    const locking = launcher.executeSelection(false);
    launcher.selectMode('clipboard');
    refuse(noLocker);
    await locking;
    expect(launcher.viewError.value).toBeNull();
  });
});

describe('page life', () => {
  it('loads the config, then the history, the snippets and the image, one after another', async () => {
    const order: string[] = [];
    const record = (name: string, value: unknown) => async () => {
      order.push(name);
      return value;
    };
    backend.getConfig.mockImplementation(record('config', { shortcut: 'Control+K', hide_on_blur: false, theme: 'dark', autostart: false }));
    backend.getClipboardHistory.mockImplementation(record('history', null));
    backend.getSnippets.mockImplementation(record('snippets', null));
    backend.getClipboardImage.mockImplementation(record('image', null));
    await launcher.initialLoad();
    expect(order).toEqual(['config', 'history', 'snippets', 'image']);
    expect(launcher.config.value.shortcut).toBe('Control+K');
  });

  it('returns to an empty search when the window is shown, keeping the config and the snippets', async () => {
    launcher.selectMode('snippets');
    launcher.query.value = 'x';
    launcher.settingsOpen.value = true;
    launcher.selectedIndex.value = 1;
    const snippets = [{ id: 's', title: 'Mail', trigger: '!mail', content: 'a@b', created_at: 1 }];
    launcher.snippets.value = snippets;
    backend.getSnippets.mockClear();
    launcher.onSpotlightOpened();
    expect([launcher.mode.value, launcher.query.value, launcher.selectedIndex.value, launcher.settingsOpen.value]).toEqual([
      'search',
      '',
      0,
      false,
    ]);
    expect(launcher.snippets.value).toBe(snippets);
    expect(backend.getSnippets).not.toHaveBeenCalled();
    expect(backend.getClipboardHistory).toHaveBeenCalled();
    expect(backend.getClipboardImage).toHaveBeenCalled();
  });

  it('offers a pasted image alone in an empty search, and forgets it when dismissed', () => {
    launcher.selectMode('clipboard');
    launcher.query.value = 'abc';
    launcher.takePastedImage({ width: 2, height: 1, size_bytes: 2048, size_str: '2.0 KB', preview_base64: 'data:image/png;base64,AA==' });
    expect([launcher.mode.value, launcher.query.value, launcher.selectedIndex.value]).toEqual(['search', '', 0]);
    expect(launcher.results.value.map((item) => item.id)).toEqual(['img-save-native', 'img-save-pdf', 'img-copy-base64']);
    launcher.dismissImage();
    expect(launcher.results.value.map((item) => item.id)).not.toContain('img-save-native');
  });
});

describe('clipboard and snippet operations', () => {
  const entry = (id: string, content = id): ClipboardItem => ({
    id,
    content,
    preview: content,
    item_type: 'Text',
    copied_at: 0,
    char_count: content.length,
    line_count: 1,
  });
  const snippet: SnippetItem = { id: 's1', title: 'Mail', trigger: '!mail', content: 'a@b.example', created_at: 1 };

  it('deletes a clipboard entry and shows the history as the backend then holds it', async () => {
    launcher.clipboardHistory.value = [entry('a'), entry('b')];
    backend.getClipboardHistory.mockResolvedValue([entry('b')]);
    await launcher.deleteClipboardEntry('a');
    expect(backend.deleteClipboardItem).toHaveBeenCalledWith('a');
    expect(launcher.clipboardHistory.value.map((item) => item.id)).toEqual(['b']);
  });

  it('clears the history without asking, and leaves the lists alone when the backend refuses', async () => {
    launcher.clipboardHistory.value = [entry('a'), entry('b')];
    await launcher.clearClipboardHistory();
    expect(backend.clearClipboardHistory).toHaveBeenCalledTimes(1);
    expect(launcher.clipboardHistory.value).toEqual([]);

    vi.spyOn(console, 'error').mockImplementation(() => {});
    launcher.clipboardHistory.value = [entry('a')];
    backend.clearClipboardHistory.mockRejectedValue('disk full');
    await launcher.clearClipboardHistory();
    backend.deleteClipboardItem.mockRejectedValue('disk full');
    await launcher.deleteClipboardEntry('a');
    backend.deleteSnippet.mockRejectedValue('disk full');
    launcher.snippets.value = [snippet];
    await launcher.deleteSnippet('s1');
    expect(launcher.clipboardHistory.value.map((item) => item.id)).toEqual(['a']);
    expect(launcher.snippets.value).toEqual([snippet]);
    expect(backend.getClipboardHistory).not.toHaveBeenCalled();
  });

  it.each([
    ['a clipboard entry saved as a snippet', (l: Launcher) => l.saveEntryAsSnippet(entry('1', 'copied text')), null, 'copied text'],
    ['a new snippet', (l: Launcher) => l.newSnippet(), null, ''],
    ['an edited snippet', (l: Launcher) => l.editSnippet(snippet), snippet, 'a@b.example'],
  ])('opens the editor on %s, leaving mode, query and selection', (_case, open, editing, content) => {
    launcher.selectMode('clipboard');
    launcher.query.value = 'x';
    launcher.clipboardHistory.value = [entry('x1'), entry('x2')];
    launcher.selectedIndex.value = 1;
    open(launcher);
    expect([launcher.editorOpen.value, launcher.editingSnippet.value, launcher.editorInitialContent.value]).toEqual([
      true,
      editing,
      content,
    ]);
    expect([launcher.mode.value, launcher.query.value, launcher.selectedIndex.value]).toEqual(['clipboard', 'x', 1]);
  });

  it('saves a snippet, reloads the snippets, then closes the editor and focuses the field', async () => {
    const focus = vi.fn();
    launcher.focusSearch = focus;
    launcher.newSnippet();
    backend.getSnippets.mockResolvedValue([snippet]);
    // A second Enter before the first save is answered must not store the new snippet twice.
    await Promise.all([launcher.saveSnippet({ ...snippet, id: '' }), launcher.saveSnippet({ ...snippet, id: '' })]);
    expect(backend.saveSnippet).toHaveBeenCalledExactlyOnceWith({ ...snippet, id: '' });
    expect(launcher.snippets.value).toEqual([snippet]);
    expect(launcher.editorOpen.value).toBe(false);
    expect(focus).toHaveBeenCalled();
  });

  it('keeps the editor open when the save fails', async () => {
    launcher.editSnippet(snippet);
    backend.saveSnippet.mockRejectedValue('Failed to write snippets');
    await expect(launcher.saveSnippet(snippet)).rejects.toBe('Failed to write snippets');
    expect(launcher.editorOpen.value).toBe(true);
    expect(launcher.editingSnippet.value).toBe(snippet);
    expect(backend.getSnippets).not.toHaveBeenCalled();
  });

  it('deletes a snippet and reloads the list', async () => {
    launcher.snippets.value = [snippet];
    backend.getSnippets.mockResolvedValue([]);
    await launcher.deleteSnippet('s1');
    expect(backend.deleteSnippet).toHaveBeenCalledWith('s1');
    expect(launcher.snippets.value).toEqual([]);
  });

  it('closes either dialog and gives the field the focus', () => {
    const focus = vi.fn();
    launcher.focusSearch = focus;
    launcher.openSettings();
    launcher.closeSettings();
    launcher.newSnippet();
    launcher.closeEditor();
    expect([launcher.settingsOpen.value, launcher.editorOpen.value]).toEqual([false, false]);
    expect(focus).toHaveBeenCalledTimes(2);
  });
});

describe('updating the config', () => {
  const changed = { shortcut: 'Control+K', hide_on_blur: false, theme: 'system', autostart: true };

  it('takes the record only once the backend has accepted it', async () => {
    let accept!: () => void;
    backend.updateConfig.mockReturnValue(new Promise((done) => (accept = () => done(null))));
    const update = launcher.updateConfig(changed);
    expect(backend.updateConfig).toHaveBeenCalledWith(changed);
    expect(launcher.config.value.shortcut).toBe('Alt+Space');
    accept();
    await update;
    expect(launcher.config.value).toEqual(changed);
  });

  it('hands a refusal back to the caller and keeps the config', async () => {
    const refusal = "Failed to register shortcut 'Control+K': already grabbed";
    backend.updateConfig.mockRejectedValue(refusal);
    await expect(launcher.updateConfig(changed)).rejects.toBe(refusal);
    expect(launcher.config.value.shortcut).toBe('Alt+Space');
  });
});
