// The "json" action: strict JSON written again with two-space indentation, exactly as the
// engine's own serializer writes it (integer-like member names first, shortest numbers).

/** The text re-indented, or undefined when it is not a JSON object or array. */
export function prettifyJson(text: string): string | undefined {
  const trimmed = text.trim();
  if (!trimmed.startsWith('{') && !trimmed.startsWith('[')) return undefined;
  try {
    return JSON.stringify(JSON.parse(trimmed), null, 2);
  } catch {
    // Not JSON, or nested deeper than the serializer's stack allows.
    return undefined;
  }
}
