// Locking, sleeping, restarting and shutting down, run at once without a confirmation.
import { backend } from '../backend';
import type { ResultItem } from '../results/resultItem';

interface PowerAction {
  id: string;
  title: string;
  subtitle: string;
  icon: string;
  /** Any of these anywhere in the query offers the action. */
  keywords: readonly string[];
  run: () => Promise<unknown>;
}

const powerActionTable: readonly PowerAction[] = [
  {
    id: 'power-lock',
    title: 'Lock Screen',
    subtitle: 'Instantly lock workstation (Win + L)',
    icon: '🔒',
    keywords: ['lock'],
    run: () => backend.lockScreen(),
  },
  {
    id: 'power-empty-bin',
    title: 'Empty Recycle Bin',
    subtitle: 'Permanently clean all items in recycle bin',
    icon: '🗑️',
    keywords: ['empty', 'trash', 'bin', 'recycle'],
    run: () => backend.emptyRecycleBin(),
  },
  {
    id: 'power-sleep',
    title: 'Sleep PC',
    subtitle: 'Put workstation into low-power sleep mode',
    icon: '🌙',
    keywords: ['sleep'],
    run: () => backend.sleepSystem(),
  },
  {
    id: 'power-restart',
    title: 'Restart Computer',
    subtitle: 'Reboot the operating system',
    icon: '🔄',
    keywords: ['restart', 'reboot'],
    run: () => backend.restartSystem(),
  },
  {
    id: 'power-shutdown',
    title: 'Shut Down Computer',
    subtitle: 'Turn off power completely',
    icon: '⚡',
    keywords: ['shutdown', 'turn off'],
    run: () => backend.shutdownSystem(),
  },
];

/**
 * The actions whose title contains the query, or whose keyword the query contains. Short queries
 * are generous on purpose: "c" offers all five.
 */
export function powerActions(q: string): ResultItem[] {
  if (q === '') return [];
  return powerActionTable
    .filter((power) => power.title.toLowerCase().includes(q) || power.keywords.some((keyword) => q.includes(keyword)))
    .map(({ id, title, subtitle, icon, run }) => ({ id, title, subtitle, category: 'Power', icon, action: run }));
}
