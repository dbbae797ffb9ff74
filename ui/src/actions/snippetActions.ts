// Snippets found by their trigger word ("!email") or by a word of their title.
import type { SnippetItem } from '../backend';
import type { ResultItem } from '../results/resultItem';
import { copying } from './copying';

/** Only for "!…" or at least two characters, so that one typed letter does not list every snippet. */
export function snippetActions(query: string, q: string, snippets: readonly SnippetItem[]): ResultItem[] {
  if (!query.startsWith('!') && query.length < 2) return [];
  return snippets
    .filter((snippet) => snippet.trigger.toLowerCase().startsWith(q) || snippet.title.toLowerCase().includes(q))
    .map((snippet) => ({
      id: `snippet-${snippet.id}`,
      title: `${snippet.title} (${snippet.trigger})`,
      subtitle: `Snippet: "${snippet.content}"`,
      category: 'Snippet',
      icon: '✂️',
      action: copying(snippet.content),
    }));
}
