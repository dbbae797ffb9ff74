/** A failed action or change in the current view, in the backend's words. */
export function ViewError({ text }: { text: string }) {
  return (
    <div class="view-error" role="alert">
      ⚠ {text}
    </div>
  );
}
