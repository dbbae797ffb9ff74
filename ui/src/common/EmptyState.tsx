export interface EmptyStateProps {
  icon: string;
  title: string;
  subtitle: string;
}

export function EmptyState({ icon, title, subtitle }: EmptyStateProps) {
  return (
    <div class="empty-state">
      <div class="empty-state-icon">{icon}</div>
      <div class="empty-state-title">{title}</div>
      <div class="empty-state-subtitle">{subtitle}</div>
    </div>
  );
}
