import { matchPieces } from './highlight';

/** The text with the query's occurrences marked; always text nodes, never markup. */
export function Highlight({ text, query }: { text: string; query: string }) {
  return (
    <>
      {matchPieces(text, query).map((piece, index) =>
        piece.match ? (
          <mark key={index} class="search-match">
            {piece.text}
          </mark>
        ) : (
          piece.text
        ),
      )}
    </>
  );
}
