// What a row's category decides about its look: the open label, and the pill's class.

export interface OpenLabel {
  text: string;
  /** Processes are ended, not opened: their pill is red. */
  terminate: boolean;
}

const COPY_CATEGORIES = new Set(['Calculation', 'Snippet', 'Color', 'Timestamp', 'Developer']);

export function openLabel(category: string): OpenLabel {
  if (category === 'Process') return { text: '🛑 Kill (↵)', terminate: true };
  if (COPY_CATEGORIES.has(category)) return { text: '↵ Copy', terminate: false };
  if (category === 'Image') return { text: '↵ Run', terminate: false };
  return { text: '↵ Open', terminate: false };
}

/** "Web Search" → "web-search": the variant class beside `category-pill`. */
export function categoryPillVariant(category: string): string {
  return category.toLowerCase().replace(/\s+/g, '-');
}
