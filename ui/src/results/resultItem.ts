// One row of the search-mode list. Files, processes, instant actions and image actions all become
// result items; the list draws them and the page runs their actions.

/** An operation without arguments; it may complete later, and may fail. */
export type ItemAction = () => unknown;

export interface ResultItem {
  /** Names the item ("calc-result", "file-" + path, "proc-" + pid, "snippet-" + id). */
  id: string;
  title: string;
  subtitle?: string;
  /** Decides the row's colours, its open label and whether the window hides after the action. */
  category: string;
  /** One emoji, shown when there is no colour swatch, and while the image is loading or has none. */
  icon: string;
  /** The theme image that replaces the emoji once it has loaded. */
  iconUrl?: string;
  /** "#" and six upper-case hexadecimal digits: a swatch replaces the icon. */
  colorHex?: string;
  sizeStr?: string;
  path?: string;
  action: ItemAction;
  secondaryAction?: ItemAction;
  secondaryActionTitle?: string;
}
