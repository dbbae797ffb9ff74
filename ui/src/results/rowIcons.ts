// The theme images of application, file and folder rows. The Linux host serves the page from its
// own zoralt: scheme and answers zoralt://icon/ there; the Windows host serves the page over https
// and has no such images, so its rows keep their emoji and nothing is asked for.
import type { SearchResult } from '../backend';

/** Whether the host that serves the page at `protocol` (as location.protocol gives it) has row images. */
export function hostServesRowIcons(protocol: string = globalThis.location?.protocol ?? ''): boolean {
  return protocol === 'zoralt:';
}

/**
 * The address of the image for a search record's row: by its desktop entry for an application,
 * by its content type for a file or folder. None when the host has no images, or for a path that
 * is not absolute (the host answers nothing else).
 */
export function rowIconUrl(record: Pick<SearchResult, 'path' | 'category'>, servesIcons: boolean): string | undefined {
  if (!servesIcons || !record.path.startsWith('/')) return undefined;
  const kind =
    record.category === 'Application' && record.path.endsWith('.desktop')
      ? 'application'
      : record.category === 'Folder'
        ? 'folder'
        : 'file';
  return `zoralt://icon/${kind}?path=${encodeURIComponent(record.path)}`;
}
