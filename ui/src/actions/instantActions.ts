// The actions the page computes from the query itself, without asking the backend. They are
// rebuilt on every keystroke, so every producer is synchronous and cheap, and every value an
// action copies or opens is fixed here: the text shown is the text used.
import type { SnippetItem } from '../backend';
import type { ResultItem } from '../results/resultItem';
import {
  base64Actions,
  caseActions,
  countActions,
  jsonActions,
  loremActions,
  urlActions,
  uuidActions,
} from './developerActions';
import { powerActions } from './powerActions';
import { matchingQuickActions, quickActions } from './quickActions';
import { snippetActions } from './snippetActions';
import { calculatorActions, colorActions, timestampActions } from './valueActions';
import { openAddressActions } from './webActions';

/**
 * The instant actions for a query, in their fixed order. An empty query gives the five quick
 * actions alone; otherwise every producer that recognises the query contributes, and the quick
 * actions that mention the query come last.
 */
export function getInstantClientActions(
  rawQuery: string,
  snippets: readonly SnippetItem[],
  openSettings: () => void,
  openClipboard: () => void,
  openSnippets: () => void,
): ResultItem[] {
  const page = { openSettings, openClipboard, openSnippets };
  const query = rawQuery.trim();
  if (query === '') return quickActions('', page);
  const q = query.toLowerCase();
  return [
    ...calculatorActions(query),
    ...colorActions(query),
    ...timestampActions(query, Date.now()),
    ...uuidActions(q),
    ...jsonActions(query, q),
    ...caseActions(query, q),
    ...base64Actions(query, q),
    ...urlActions(query, q),
    ...countActions(query, q),
    ...loremActions(q),
    ...snippetActions(query, q, snippets),
    ...powerActions(q),
    ...openAddressActions(query),
    ...matchingQuickActions(query, q, page),
  ];
}
