// The "count" action: the sizes of a text as an editor would report them.

export interface Counts {
  words: number;
  chars: number;
  charsNoSpaces: number;
  lines: number;
}

/** Words, characters (UTF-16 code units, as the engine measures strings), and lines of a text. */
export function countWordsAndChars(text: string): Counts {
  const trimmed = text.trim();
  return {
    words: trimmed === '' ? 0 : trimmed.split(/\s+/).length,
    chars: text.length,
    charsNoSpaces: text.replace(/\s/g, '').length,
    lines: text.split(/\r\n|\r|\n/).length,
  };
}
