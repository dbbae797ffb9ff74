// Splits a text into plain and matching pieces for the query's occurrences. The pieces are drawn
// as text nodes, so a file name holding markup shows its characters and never becomes markup.

export interface TextPiece {
  text: string;
  match: boolean;
}

/**
 * Every occurrence of the trimmed query, left to right, without overlap, ignoring case. The
 * query is literal text. Case is folded per UTF-16 unit only where that keeps lengths equal, so
 * the offsets found in the folded text are valid in the original.
 */
export function matchPieces(text: string, query: string): TextPiece[] {
  if (text === '') return [];
  const needle = query.trim();
  if (needle === '') return [{ text, match: false }];
  const haystack = foldCase(text);
  const folded = foldCase(needle);
  const pieces: TextPiece[] = [];
  let start = 0;
  for (let at = haystack.indexOf(folded); at !== -1; at = haystack.indexOf(folded, at + folded.length)) {
    if (at > start) pieces.push({ text: text.slice(start, at), match: false });
    pieces.push({ text: text.slice(at, at + folded.length), match: true });
    start = at + folded.length;
  }
  if (start < text.length) pieces.push({ text: text.slice(start), match: false });
  return pieces;
}

// Lower-cases one UTF-16 unit at a time and keeps a unit whose lower case has another length
// (such as "İ"), so that positions in the folded text are positions in the original.
function foldCase(text: string): string {
  let out = '';
  for (const unit of text.split('')) {
    const lower = unit.toLowerCase();
    out += lower.length === 1 ? lower : unit;
  }
  return out;
}
