import type { ClipboardImage } from '../backend';

export function ImageTray({ image, onDismiss }: { image: ClipboardImage; onDismiss: () => void }) {
  return (
    <div class="image-tray">
      <div class="image-chip">
        <img class="image-thumb" src={image.preview_base64} alt="Clipboard preview" />
        <div class="image-info">
          <span class="image-label">📷 Clipboard Image</span>
          <span class="image-meta">
            {image.width}×{image.height}px • {image.size_str}
          </span>
        </div>
        <button
          type="button"
          class="icon-button image-dismiss"
          title="Dismiss image (clear)"
          aria-label="Dismiss clipboard image"
          onMouseDown={(event) => event.preventDefault()}
          onClick={onDismiss}
        >
          ✕
        </button>
      </div>
    </div>
  );
}
