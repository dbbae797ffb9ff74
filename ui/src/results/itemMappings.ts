// The backend's file and process records as rows of the result list.
import type { ProcessInfo, SearchResult } from '../backend';
import type { ResultItem } from './resultItem';
import { hostServesRowIcons, rowIconUrl } from './rowIcons';

/** Keyword rows, first match wins; the name is compared lower-cased. */
const PROCESS_ICONS: ReadonlyArray<readonly [readonly string[], string]> = [
  [['code', 'cursor', 'idea', 'webstorm', 'pycharm'], '💻'],
  [['chrome', 'edge', 'firefox', 'brave', 'opera'], '🌐'],
  [['discord', 'slack', 'teams', 'telegram', 'whatsapp'], '💬'],
  [['spotify', 'music', 'vlc', 'itunes'], '🎵'],
  [['steam', 'game', 'epic', 'riot'], '🎮'],
  [['terminal', 'powershell', 'cmd', 'bash', 'wt', 'conhost'], '📟'],
  [['node', 'python', 'deno', 'bun', 'rustc', 'cargo'], '⚡'],
  [['explorer'], '📁'],
  [['taskmgr', 'perfmon'], '📊'],
  [['language_server', 'analyzer', 'tsserver', 'gopls'], '🛠️'],
  [['notepad', 'sublime'], '📝'],
  [['figma', 'photoshop', 'illustrator', 'gimp'], '🎨'],
  [['docker', 'podman'], '🐳'],
  [['git'], '🐙'],
];

export function processIcon(name: string): string {
  const lower = name.toLowerCase();
  for (const [keywords, icon] of PROCESS_ICONS) {
    if (keywords.some((keyword) => lower.includes(keyword))) return icon;
  }
  return '⚙️';
}

export interface FileOperations {
  openPath(path: string): Promise<unknown>;
  showPathInFolder(path: string): Promise<unknown>;
}

export function fileItem(record: SearchResult, ops: FileOperations, servesIcons = hostServesRowIcons()): ResultItem {
  return {
    id: `file-${record.path}`,
    title: record.name,
    subtitle: record.path,
    category: record.category,
    icon: record.icon,
    iconUrl: rowIconUrl(record, servesIcons),
    path: record.path,
    sizeStr: record.size_str,
    action: () => ops.openPath(record.path),
    secondaryAction: () => ops.showPathInFolder(record.path),
    secondaryActionTitle: '📂 Reveal',
  };
}

export interface ProcessOperations {
  killProcess(pid: number): Promise<unknown>;
  killProcessesByName(name: string): Promise<unknown>;
  /** Asks for the process list again with the current filter. */
  refresh(): Promise<void>;
}

export function processItem(record: ProcessInfo, ops: ProcessOperations): ResultItem {
  // The list is asked for again after a refused kill too: the process may have ended by itself
  // meanwhile, and the list should show what is running now. The refusal then goes on to the
  // page, which says why; the window stays open either way.
  const killThenRefresh = (kill: () => Promise<unknown>) => async () => {
    try {
      await kill();
    } finally {
      await ops.refresh();
    }
  };
  return {
    id: `proc-${record.pid}`,
    title: record.name,
    subtitle: `PID: ${record.pid} • RAM: ${record.memory_str}`,
    category: 'Process',
    icon: processIcon(record.name),
    sizeStr: record.memory_str,
    action: killThenRefresh(() => ops.killProcess(record.pid)),
    secondaryAction: killThenRefresh(() => ops.killProcessesByName(record.name)),
    secondaryActionTitle: '💀 Kill All',
  };
}
