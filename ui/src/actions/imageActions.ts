// What can be done with the image on the clipboard: save it, make a PDF of it, or copy it as a
// data URI. Each hides the launcher first so that the save dialog is not covered by it.
import { type ClipboardImage, backend } from '../backend';
import type { ItemAction, ResultItem } from '../results/resultItem';

/** Never fails: the window is already hidden, so a failure can only be logged. */
function afterHiding(label: string, command: () => Promise<unknown>): ItemAction {
  return async () => {
    try {
      await backend.hideSpotlight();
    } catch (error) {
      // The user asked for the export; a window that would not hide is no reason to skip it.
      console.error('Hiding the launcher failed:', error);
    }
    try {
      await command();
    } catch (error) {
      console.error(`${label} failed:`, error);
    }
  };
}

export function getImageActions(image: ClipboardImage | null | undefined): ResultItem[] {
  if (!image) return [];
  // A saved file holds the whole image: the record's preview is at most 320 pixels wide, so the
  // saves send it only for a pasted file (whose "preview" is the file itself) and otherwise let
  // the backend read the clipboard image in full. The data URI copy sends the preview.
  const whole = image.source_data_uri;
  const preview = image.preview_base64;
  return [
    {
      id: 'img-save-native',
      title: 'Save Clipboard Image As...',
      subtitle: `${image.width}×${image.height}px • ${image.size_str} — Open Windows Save Sheet (PNG, JPG, WebP)`,
      category: 'Image',
      icon: '💾',
      sizeStr: image.size_str,
      action: afterHiding('Saving the clipboard image', () => backend.saveClipboardImage(whole)),
    },
    {
      id: 'img-save-pdf',
      title: 'Convert Image to PDF Document',
      subtitle: 'Compile screenshot into standalone PDF document via Windows Save Sheet',
      category: 'Image',
      icon: '📄',
      action: afterHiding('Saving the clipboard image as PDF', () => backend.saveClipboardImageAsPdf(whole)),
    },
    {
      id: 'img-copy-base64',
      title: 'Copy as Base64 Data URI',
      subtitle: 'data:image/png;base64,... (Ready to paste into Markdown/HTML/CSS)',
      category: 'Image',
      icon: '🔗',
      action: afterHiding('Copying the clipboard image as a data URI', () => backend.copyClipboardImageAsBase64(preview)),
    },
  ];
}
