// How long ago (or how far ahead) an instant is, in the launcher's short words. Every unit is
// rounded down towards minus infinity, so instants ahead of now read one unit further away
// (70 seconds ahead is "in 2m").

/**
 * The distance from now to an instant (milliseconds since the Unix epoch); past a week either way,
 * the instant's date in the user's locale.
 */
export function formatRelativeTime(instant: number, now: number = Date.now(), locale?: string): string {
  const s = Math.floor((now - instant) / 1000);
  const m = Math.floor(s / 60);
  const h = Math.floor(m / 60);
  const d = Math.floor(h / 24);
  if (Math.abs(s) < 10) return 'just now';
  if (s > 0 && s < 60) return `${s}s ago`;
  if (s < 0 && s > -60) return `in ${-s}s`;
  if (m > 0 && m < 60) return `${m}m ago`;
  if (m < 0 && m > -60) return `in ${-m}m`;
  if (h > 0 && h < 24) return `${h}h ago`;
  if (h < 0 && h > -24) return `in ${-h}h`;
  if (d === 1) return 'Yesterday';
  if (d === -1) return 'Tomorrow';
  if (d > 0 && d < 7) return `${d}d ago`;
  if (d < 0 && d > -7) return `in ${-d}d`;
  return dateFormat(locale).format(new Date(instant));
}

// The plain date form, as toLocaleDateString writes it; one formatter per locale, since making one
// costs far more than using it.
const dateFormats = new Map<string | undefined, Intl.DateTimeFormat>();

function dateFormat(locale: string | undefined): Intl.DateTimeFormat {
  let format = dateFormats.get(locale);
  if (!format) {
    format = new Intl.DateTimeFormat(locale);
    dateFormats.set(locale, format);
  }
  return format;
}
