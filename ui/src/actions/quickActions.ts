// The five fixed actions: the snippet and clipboard views, the two web searches and the settings.
import { backend } from '../backend';
import type { ResultItem } from '../results/resultItem';
import { googleSearchUrl, youtubeSearchUrl } from './webActions';

/** What the page does for the actions that change its view. */
export interface PageOperations {
  openSettings: () => void;
  openClipboard: () => void;
  openSnippets: () => void;
}

/** All five in their fixed order; with an empty query the short titles and trending searches. */
export function quickActions(query: string, page: PageOperations): ResultItem[] {
  const typed = query !== '';
  const youtube = youtubeSearchUrl(typed ? query : 'trending music');
  const google = googleSearchUrl(typed ? query : 'trending news');
  return [
    {
      id: 'action-snippets',
      title: 'Snippet Manager',
      subtitle: 'View, create, and expand text snippets (↵ to open)',
      category: 'Snippet',
      icon: '✂️',
      action: () => page.openSnippets(),
    },
    {
      id: 'action-search-youtube',
      title: typed ? `Search YouTube for "${query}"` : 'Search YouTube',
      subtitle: 'Search YouTube videos and media',
      category: 'Web Search',
      icon: '▶️',
      action: () => backend.openUrl(youtube),
    },
    {
      id: 'action-search-google',
      title: typed ? `Search Google for "${query}"` : 'Search Google',
      subtitle: 'Search the web via Google',
      category: 'Web Search',
      icon: '🔍',
      action: () => backend.openUrl(google),
    },
    {
      id: 'action-settings',
      title: 'Configure Global Shortcut',
      subtitle: 'Customize hotkey & window preferences',
      category: 'System',
      icon: '⚙️',
      action: () => page.openSettings(),
    },
    {
      id: 'action-clipboard',
      title: 'Clipboard History',
      subtitle: 'Browse and manage copied text, links & images (↵ to open)',
      category: 'Clipboard',
      icon: '📋',
      action: () => page.openClipboard(),
    },
  ];
}

/** With a query, the quick actions that mention it in their title, subtitle or category. */
export function matchingQuickActions(query: string, q: string, page: PageOperations): ResultItem[] {
  return quickActions(query, page).filter((action) =>
    [action.title, action.subtitle ?? '', action.category].some((text) => text.toLowerCase().includes(q)),
  );
}
