// How a clipboard entry's type is drawn: its icon and the class of its type pill.

const TYPE_ICONS: Record<string, string> = { link: '🔗', code: '💻', color: '🎨' };
const DEFAULT_ICON = '📄';

/** The icon of an entry type; text and any unknown type get the page icon. */
export function clipboardTypeIcon(itemType: string): string {
  return TYPE_ICONS[itemType.toLowerCase()] ?? DEFAULT_ICON;
}

/** "Link" → "type-pill link". Types without a style of their own get no colours. */
export function typePillClass(itemType: string): string {
  const variant = itemType.toLowerCase().replace(/[^a-z0-9-]+/g, '-');
  return variant === '' ? 'type-pill' : `type-pill ${variant}`;
}
