// The typed facade of the backend: every command the page may invoke, with its argument keys
// and result type, declared once. The command table below mirrors the native one; a test
// compares the two.
import { invoke, openUrl as openWithShell } from './bridge';

export interface AppConfig {
  shortcut: string;
  hide_on_blur: boolean;
  theme: string;
  autostart: boolean;
}

export interface SearchResult {
  id: string;
  name: string;
  path: string;
  category: string;
  icon: string;
  size_str: string;
}

export interface ProcessInfo {
  pid: number;
  name: string;
  memory_mb: number;
  memory_str: string;
}

export interface ClipboardItem {
  id: string;
  content: string;
  preview: string;
  item_type: string;
  copied_at: number;
  char_count: number;
  line_count: number;
}

export interface SnippetItem {
  id: string;
  trigger: string;
  title: string;
  content: string;
  created_at: number;
}

export interface ClipboardImage {
  width: number;
  height: number;
  size_bytes: number;
  size_str: string;
  preview_base64: string;
  /**
   * The page's own: the whole image as a data URI, for an image pasted from a file. An image the
   * backend read from the clipboard has none; its exports read the clipboard again.
   */
  source_data_uri?: string;
}

/** How the global shortcut is taken: the program's own grab, the desktop portal, GNOME's keybinding, or an X11 grab that a Wayland desktop shows only X11 windows. */
export interface ShortcutStatus {
  way: 'grab' | 'portal' | 'gnome_keybinding' | 'grab_x11_only';
  /** The trigger in force as the desktop describes it; empty while not known. */
  trigger: string;
  /** Why the desktop does not hold the shortcut now; empty when nothing went wrong. */
  problem: string;
}

/** Argument types, named as the native table names them. */
type ArgType = 'text' | 'optional text' | 'process id' | 'AppConfig' | 'SnippetItem';

/** Every command with its argument keys and their types, in the native table's order. */
export const commandTable = {
  get_config: {},
  update_config: { newConfig: 'AppConfig' },
  get_app_version: {},
  get_shortcut_status: {},
  toggle_spotlight: {},
  show_spotlight: {},
  hide_spotlight: {},
  search_computer: { query: 'text' },
  open_path: { path: 'text' },
  show_path_in_folder: { path: 'text' },
  open_external_url: { url: 'text' },
  get_running_processes: { query: 'optional text' },
  kill_process: { pid: 'process id' },
  kill_processes_by_name: { name: 'text' },
  lock_screen: {},
  sleep_system: {},
  restart_system: {},
  shutdown_system: {},
  empty_recycle_bin: {},
  get_clipboard_history: {},
  search_clipboard: { query: 'text' },
  copy_to_clipboard: { content: 'text' },
  delete_clipboard_item: { id: 'text' },
  clear_clipboard_history: {},
  get_clipboard_image: {},
  save_clipboard_image: { base64Data: 'optional text' },
  save_clipboard_image_as_pdf: { base64Data: 'optional text' },
  copy_clipboard_image_as_base64: { base64Data: 'optional text' },
  get_snippets: {},
  save_snippet: { snippet: 'SnippetItem' },
  delete_snippet: { id: 'text' },
} as const satisfies Record<string, Record<string, ArgType>>;

type Table = typeof commandTable;
export type Command = keyof Table;

interface Results {
  get_config: AppConfig;
  update_config: null;
  get_app_version: string;
  get_shortcut_status: ShortcutStatus;
  toggle_spotlight: null;
  show_spotlight: null;
  hide_spotlight: null;
  search_computer: SearchResult[] | null;
  open_path: null;
  show_path_in_folder: null;
  open_external_url: null;
  get_running_processes: ProcessInfo[] | null;
  kill_process: null;
  kill_processes_by_name: number;
  lock_screen: null;
  sleep_system: null;
  restart_system: null;
  shutdown_system: null;
  empty_recycle_bin: null;
  get_clipboard_history: ClipboardItem[] | null;
  search_clipboard: ClipboardItem[];
  copy_to_clipboard: null;
  delete_clipboard_item: null;
  clear_clipboard_history: null;
  get_clipboard_image: ClipboardImage | null;
  save_clipboard_image: string;
  save_clipboard_image_as_pdf: string;
  copy_clipboard_image_as_base64: null;
  get_snippets: SnippetItem[] | null;
  save_snippet: null;
  delete_snippet: null;
}

interface ArgValues {
  text: string;
  'optional text': string | null;
  'process id': number;
  AppConfig: AppConfig;
  SnippetItem: SnippetItem;
}

type RequiredKeys<C extends Command> = {
  [K in keyof Table[C]]: Table[C][K] extends 'optional text' ? never : K;
}[keyof Table[C]];
type OptionalKeys<C extends Command> = Exclude<keyof Table[C], RequiredKeys<C>>;

/** The argument object of a command: its declared keys, typed; optional ones may be left out. */
export type Args<C extends Command> = {
  [K in RequiredKeys<C>]: Table[C][K] extends ArgType ? ArgValues[Table[C][K]] : never;
} & {
  [K in OptionalKeys<C>]?: Table[C][K] extends ArgType ? ArgValues[Table[C][K]] : never;
};

function call<C extends Command>(cmd: C, args: Args<C>): Promise<Results[C]> {
  return invoke<Results[C]>(cmd, args as Record<string, unknown>);
}

/**
 * Opens an address in the default browser: the shell's opener, else the backend command, else a
 * new browsing window. Fails only when the backend has refused the link, with its reason.
 */
async function openUrl(url: string): Promise<void> {
  try {
    await openWithShell(url);
    return;
  } catch (error) {
    console.warn('Shell opener failed:', error);
  }
  try {
    await call('open_external_url', { url });
    return;
  } catch (error) {
    // The backend said why (a scheme it does not open, no browser to take the link). A new
    // window would only hand the link to that same opener, and the caller would take the
    // silence for success; the user is told instead.
    if (typeof error === 'string') throw error;
    console.warn('open_external_url failed:', error);
  }
  window.open(url, '_blank');
}

export const backend = {
  getConfig: () => call('get_config', {}),
  getAppVersion: () => call('get_app_version', {}),
  getShortcutStatus: () => call('get_shortcut_status', {}),
  updateConfig: (newConfig: AppConfig) => call('update_config', { newConfig }),
  toggleSpotlight: () => call('toggle_spotlight', {}),
  hideSpotlight: () => call('hide_spotlight', {}),
  showSpotlight: () => call('show_spotlight', {}),
  searchComputer: (query: string) => call('search_computer', { query }),
  openPath: (path: string) => call('open_path', { path }),
  showPathInFolder: (path: string) => call('show_path_in_folder', { path }),
  lockScreen: () => call('lock_screen', {}),
  emptyRecycleBin: () => call('empty_recycle_bin', {}),
  sleepSystem: () => call('sleep_system', {}),
  restartSystem: () => call('restart_system', {}),
  shutdownSystem: () => call('shutdown_system', {}),
  /** An empty or missing filter leaves `query` out of the arguments. */
  getRunningProcesses: (query?: string) => call('get_running_processes', query ? { query } : {}),
  killProcess: (pid: number) => call('kill_process', { pid }),
  killProcessesByName: (name: string) => call('kill_processes_by_name', { name }),
  getClipboardHistory: () => call('get_clipboard_history', {}),
  searchClipboard: (query: string) => call('search_clipboard', { query }),
  copyToClipboard: (content: string) => call('copy_to_clipboard', { content }),
  deleteClipboardItem: (id: string) => call('delete_clipboard_item', { id }),
  clearClipboardHistory: () => call('clear_clipboard_history', {}),
  getClipboardImage: () => call('get_clipboard_image', {}),
  saveClipboardImage: (base64Data?: string) => call('save_clipboard_image', { base64Data }),
  saveClipboardImageAsPdf: (base64Data?: string) => call('save_clipboard_image_as_pdf', { base64Data }),
  copyClipboardImageAsBase64: (base64Data?: string) => call('copy_clipboard_image_as_base64', { base64Data }),
  getSnippets: () => call('get_snippets', {}),
  saveSnippet: (snippet: SnippetItem) => call('save_snippet', { snippet }),
  deleteSnippet: (id: string) => call('delete_snippet', { id }),
  openExternalUrl: (url: string) => call('open_external_url', { url }),
  openUrl,
};
