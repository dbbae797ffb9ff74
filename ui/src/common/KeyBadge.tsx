export type KeyBadgeVariant = 'default' | 'active' | 'subtle';

export function KeyBadge({ text, variant = 'default' }: { text: string; variant?: KeyBadgeVariant }) {
  return <kbd class={`kbd-badge ${variant}`}>{text}</kbd>;
}
