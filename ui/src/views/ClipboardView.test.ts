// @vitest-environment happy-dom
import { h, render } from 'preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ClipboardItem } from '../backend';
import { ClipboardView } from './ClipboardView';

const entry = (id: string, content: string, more: Partial<ClipboardItem> = {}): ClipboardItem => ({
  id,
  content,
  preview: content,
  item_type: 'Text',
  copied_at: Date.now(),
  char_count: content.length,
  line_count: 1,
  ...more,
});

function show(items: ClipboardItem[], selectedIndex = 0, searchQuery = '') {
  const handlers = {
    onCopy: vi.fn(),
    onDelete: vi.fn(),
    onClearAll: vi.fn(),
    onSaveAsSnippet: vi.fn(),
    onSelectIndex: vi.fn(),
  };
  const host = document.createElement('div');
  document.body.append(host);
  render(h(ClipboardView, { items, selectedIndex, searchQuery, ...handlers }), host);
  const cards = Array.from(host.querySelectorAll<HTMLElement>('.view-card'));
  return { host, cards, ...handlers };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('clipboard view', () => {
  it('shows copied markup as the characters it holds', () => {
    const hostile = '<img src=x onerror="window.__pwned = 1"><b>bold</b>';
    const { host, cards } = show([entry('1', hostile)]);
    expect(cards[0].querySelector('.clipboard-preview')?.textContent).toBe(hostile);
    expect(host.querySelector('img, b')).toBeNull();
  });

  it('runs a card button alone; a click elsewhere on the card copies', () => {
    const item = entry('id-1', 'first');
    const { cards, onCopy, onDelete, onSaveAsSnippet } = show([item]);
    cards[0].querySelector<HTMLButtonElement>('[title="Save as Snippet"]')!.click();
    cards[0].querySelector<HTMLButtonElement>('[title="Delete (Del)"]')!.click();
    expect(onSaveAsSnippet).toHaveBeenCalledExactlyOnceWith(item);
    expect(onDelete).toHaveBeenCalledExactlyOnceWith('id-1');
    expect(onCopy).not.toHaveBeenCalled();
    cards[0].click();
    expect(onCopy).toHaveBeenCalledExactlyOnceWith(item);
  });

  it('acts on the keys of a focused card without letting them reach the page', () => {
    const item = entry('id-1', 'first');
    const { cards, onCopy, onDelete } = show([item]);
    const pageKeys = vi.fn();
    window.addEventListener('keydown', pageKeys);
    for (const key of ['Enter', ' ', 'Delete', 'Backspace']) {
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
      cards[0].dispatchEvent(event);
      expect(event.defaultPrevented).toBe(true);
    }
    window.removeEventListener('keydown', pageKeys);
    expect(onCopy).toHaveBeenCalledTimes(2);
    expect(onDelete).toHaveBeenCalledTimes(2);
    expect(pageKeys).not.toHaveBeenCalled();
  });

  it('shows the buttons on the selected card only, and counts lines only above one', () => {
    const { cards } = show([entry('1', 'one line'), entry('2', 'a\nb', { line_count: 2, char_count: 3, item_type: 'Code' })], 1);
    expect(cards[0].querySelector('.card-actions')).toBeNull();
    expect(cards[1].querySelector('.card-actions')?.textContent).toContain('↵ Copy');
    expect(cards[0].querySelector('.card-meta')?.textContent).toBe('Text8 chars');
    expect(cards[1].querySelector('.card-meta')?.textContent).toBe('Code3 chars2 lines');
    expect(cards[1].querySelector('.card-icon')?.textContent).toBe('💻');
  });

  it('counts the entries shown and clears them all from the toolbar', () => {
    const { host, cards, onClearAll, onSelectIndex } = show([entry('1', 'a'), entry('2', 'b')]);
    expect(host.querySelector('.count-badge')?.textContent).toBe('2 items in history');
    host.querySelector<HTMLButtonElement>('[title="Clear all history"]')!.click();
    expect(onClearAll).toHaveBeenCalledTimes(1);
    cards[1].dispatchEvent(new MouseEvent('mouseenter'));
    expect(onSelectIndex).toHaveBeenCalledWith(1);
  });

  it.each([
    ['', 'Clipboard History is Empty'],
    ['invoice', 'No clipboard matches for "invoice"'],
  ])('with the query %j and nothing to show, says %j and offers no toolbar', (query, title) => {
    const { host } = show([], 0, query);
    expect(host.querySelector('.empty-state-title')?.textContent).toBe(title);
    expect(host.querySelector('.view-toolbar')).toBeNull();
  });
});
