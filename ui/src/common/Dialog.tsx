import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';

export interface DialogProps {
  label: string;
  /** Extra class of the card, for its own width. */
  class?: string;
  children: ComponentChildren;
}

/**
 * A modal card over the whole window. It takes the focus when it opens, so that typing no longer
 * reaches the search field behind it; a click on the backdrop does not close it.
 */
export function Dialog({ label, class: extraClass, children }: DialogProps) {
  const card = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = card.current;
    if (element && !element.contains(document.activeElement)) element.focus();
  }, []);
  return (
    <div class="dialog-backdrop">
      <div ref={card} class={extraClass ? `dialog-card ${extraClass}` : 'dialog-card'} role="dialog" aria-modal="true" aria-label={label} tabIndex={-1}>
        {children}
      </div>
    </div>
  );
}
