// The search-mode list: image actions, then the instant actions that answer the query, the
// backend's processes and files, and last the actions that are always offered.
import type { ResultItem } from '../results/resultItem';

const IMAGE_WORDS = ['img', 'image', 'photo', 'pdf', 'save', 'screen'];
const LEADING_CATEGORIES = new Set(['Calculation', 'Color', 'Timestamp', 'Developer', 'Snippet', 'Power']);

export interface ResultSources {
  query: string;
  /** The three image actions of the held clipboard image; empty without one. */
  imageActions: ResultItem[];
  instantActions: ResultItem[];
  processItems: ResultItem[];
  fileItems: ResultItem[];
}

export function wantsImageActions(query: string): boolean {
  const q = query.trim().toLowerCase();
  return q === '' || IMAGE_WORDS.some((word) => q.includes(word));
}

export function assembleResults(sources: ResultSources): ResultItem[] {
  const q = sources.query.trim().toLowerCase();
  const images = wantsImageActions(q) ? sources.imageActions : [];
  if (images.length > 0 && q === '') return images;
  const leading = sources.instantActions.filter((item) => LEADING_CATEGORIES.has(item.category));
  const trailing = sources.instantActions.filter((item) => !LEADING_CATEGORIES.has(item.category));
  return [...images, ...leading, ...sources.processItems, ...sources.fileItems, ...trailing];
}
