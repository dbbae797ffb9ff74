import { useState } from 'preact/hooks';

export interface ItemIconProps {
  /** The emoji, shown until the image has loaded, and for good when it fails. */
  icon: string;
  iconUrl?: string;
}

/** A row's leading icon: the emoji, replaced by the theme image once that has loaded. */
export function ItemIcon({ icon, iconUrl }: ItemIconProps) {
  // Rows are reused for other items as the results change: what loaded or failed is remembered
  // by address, so a row never shows its previous item's image.
  const [loaded, setLoaded] = useState<string | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const showsImage = iconUrl !== undefined && loaded === iconUrl;
  return (
    <span class="item-icon">
      {!showsImage && icon}
      {iconUrl !== undefined && failed !== iconUrl && (
        <img
          key={iconUrl}
          class={showsImage ? 'item-icon-image' : 'item-icon-image loading'}
          src={iconUrl}
          alt=""
          decoding="async"
          onLoad={() => setLoaded(iconUrl)}
          onError={() => setFailed(iconUrl)}
        />
      )}
    </span>
  );
}
