// @vitest-environment happy-dom
import { h, render } from 'preact';
import { describe, expect, it } from 'vitest';
import { Highlight } from './Highlight';
import { matchPieces } from './highlight';

const marked = (text: string, query: string) =>
  matchPieces(text, query)
    .map((piece) => (piece.match ? `[${piece.text}]` : piece.text))
    .join('');

describe('matchPieces', () => {
  it.each([
    ['Report re RE', 're', '[Re]port [re] [RE]'],
    ['a.b axb', 'a.b', '[a.b] axb'],
    ['(x)+[y]*', ' (x)+ ', '[(x)+][y]*'],
    ['aaaa', 'aa', '[aa][aa]'],
    ['plain', '  ', 'plain'],
    ['İstanbul is', 'is', 'İstanbul [is]'],
  ])('marks %j for %j as %j', (text, query, expected) => {
    expect(marked(text, query)).toBe(expected);
  });

  it('draws nothing for an empty text', () => {
    expect(matchPieces('', 'x')).toEqual([]);
  });
});

describe('Highlight', () => {
  it('shows markup in a name as characters, also next to a match', () => {
    const host = document.createElement('div');
    const name = '<img src=x onerror="alert(1)"> & "report".pdf';
    render(h(Highlight, { text: name, query: 'report' }), host);
    expect(host.textContent).toBe(name);
    expect(host.querySelector('img')).toBeNull();
    expect(Array.from(host.querySelectorAll('mark.search-match'), (mark) => mark.textContent)).toEqual(['report']);
  });
});
