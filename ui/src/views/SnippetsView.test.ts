// @vitest-environment happy-dom
import { h, render } from 'preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SnippetItem } from '../backend';
import { SnippetsView } from './SnippetsView';

const snippet = (id: string, title: string, trigger: string, content: string): SnippetItem => ({ id, title, trigger, content, created_at: 1 });
const mail = snippet('m', 'Work Email', '!email', 'me@work.example');
const zoom = snippet('z', 'Zoom', '!zoom', 'https://zoom.example/j/1');

function show(snippets: SnippetItem[], searchQuery = '', selectedIndex = 0, errorText?: string) {
  const handlers = { onCopy: vi.fn(), onEdit: vi.fn(), onDelete: vi.fn(), onNewSnippet: vi.fn(), onSelectIndex: vi.fn() };
  const host = document.createElement('div');
  document.body.append(host);
  render(h(SnippetsView, { snippets, selectedIndex, searchQuery, errorText, ...handlers }), host);
  const cards = Array.from(host.querySelectorAll<HTMLElement>('.view-card'));
  return { host, cards, ...handlers };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('snippets view', () => {
  it('lists and counts only the snippets the query finds', () => {
    const { host, cards } = show([mail, zoom], ' ZOOM');
    expect(cards.map((card) => card.querySelector('.snippet-title')?.textContent)).toEqual(['Zoom']);
    expect(host.querySelector('.count-badge')?.textContent).toBe('1 custom snippets');
  });

  it('runs a card button alone; a click elsewhere on the card copies', () => {
    const { cards, onCopy, onEdit, onDelete } = show([mail]);
    cards[0].querySelector<HTMLButtonElement>('[title="Edit Snippet"]')!.click();
    cards[0].querySelector<HTMLButtonElement>('[title="Delete (Del)"]')!.click();
    expect(onEdit).toHaveBeenCalledExactlyOnceWith(mail);
    expect(onDelete).toHaveBeenCalledExactlyOnceWith('m');
    expect(onCopy).not.toHaveBeenCalled();
    cards[0].click();
    expect(onCopy).toHaveBeenCalledExactlyOnceWith(mail);
  });

  it('shows why a delete failed, as text, above the cards', () => {
    const { host } = show([mail, zoom], '', 0, '<b>Failed</b> to write zor_snippets.json');
    const line = host.querySelector('.view-error');
    expect(line?.textContent).toBe('⚠ <b>Failed</b> to write zor_snippets.json');
    expect(line?.getAttribute('role')).toBe('alert');
    expect(host.querySelector('b')).toBeNull();
    expect(show([mail]).host.querySelector('.view-error')).toBeNull();
  });

  it('shows markup in a snippet as characters, with the full content as the tooltip', () => {
    const hostile = snippet('h', '<i>title</i>', '!x', '<script>window.__pwned = 1</script>');
    const { host, cards } = show([hostile]);
    expect(cards[0].querySelector('.snippet-title')?.textContent).toBe('<i>title</i>');
    const content = cards[0].querySelector<HTMLElement>('.snippet-content')!;
    expect(content.textContent).toBe(hostile.content);
    expect(content.title).toBe(hostile.content);
    expect(host.querySelector('i, script')).toBeNull();
  });

  it.each([
    ['no snippets at all', [], '', 'No custom snippets yet'],
    ['no match', [mail], '!nothing', 'No snippets match "!nothing"'],
  ])('with %s, says so and still offers a new snippet', (_case, snippets, query, title) => {
    const { host, onNewSnippet } = show(snippets, query);
    expect(host.querySelector('.empty-state-title')?.textContent).toBe(title);
    expect(host.querySelector('.count-badge')?.textContent).toBe('0 custom snippets');
    host.querySelector<HTMLButtonElement>('[title="Create new snippet"]')!.click();
    expect(onNewSnippet).toHaveBeenCalledTimes(1);
  });
});
