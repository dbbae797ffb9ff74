// @vitest-environment happy-dom
import { h, render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it, vi } from 'vitest';
import { ResultList } from './ResultList';
import type { ResultItem } from './resultItem';

const fileRow: ResultItem = {
  id: 'file-/tmp/a&b.txt',
  title: 'a&b.txt',
  subtitle: '/tmp/a&b.txt',
  category: 'Web Search',
  icon: '📄',
  sizeStr: '1.0 KB',
  action: () => {},
  secondaryAction: () => {},
  secondaryActionTitle: '📂 Reveal',
};
const processRow: ResultItem = { id: 'proc-1', title: 'sleep', category: 'Process', icon: '⚙️', action: () => {}, secondaryAction: () => {}, secondaryActionTitle: '💀 Kill All' };
const colorRow: ResultItem = { id: 'color-hex', title: 'HEX: #112233', category: 'Color', icon: '🎨', colorHex: '#112233', action: () => {} };

function show(results: ResultItem[], selectedIndex: number) {
  const handlers = { onExecute: vi.fn(), onSecondaryExecute: vi.fn(), onSelectIndex: vi.fn() };
  const host = document.createElement('div');
  document.body.append(host);
  render(h(ResultList, { results, selectedIndex, searchQuery: 'b', ...handlers }), host);
  const rows = Array.from(host.querySelectorAll<HTMLElement>('.search-item-row'));
  return { host, rows, ...handlers };
}

describe('result rows', () => {
  it('runs the secondary action alone when its button is clicked', () => {
    const { rows, onExecute, onSecondaryExecute } = show([fileRow], 0);
    rows[0].querySelector<HTMLButtonElement>('.secondary-button')!.click();
    expect(onSecondaryExecute).toHaveBeenCalledExactlyOnceWith(fileRow);
    expect(onExecute).not.toHaveBeenCalled();
    rows[0].click();
    expect(onExecute).toHaveBeenCalledExactlyOnceWith(fileRow);
  });

  it('acts on Enter once when the row itself holds the focus', () => {
    const { rows, onExecute } = show([fileRow], 0);
    const pageKeys = vi.fn();
    window.addEventListener('keydown', pageKeys);
    rows[0].dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    window.removeEventListener('keydown', pageKeys);
    expect(onExecute).toHaveBeenCalledTimes(1);
    expect(pageKeys).not.toHaveBeenCalled();
  });

  it('selects the row under the pointer', () => {
    const { rows, onSelectIndex } = show([fileRow, processRow], 0);
    rows[1].dispatchEvent(new MouseEvent('mouseenter'));
    expect(onSelectIndex).toHaveBeenCalledWith(1);
  });

  it('shows the actions on the selected row only, with the label its category calls for', () => {
    const { rows } = show([fileRow, processRow, colorRow], 1);
    expect(rows[0].querySelector('.item-actions')).toBeNull();
    expect(rows[1].getAttribute('aria-selected')).toBe('true');
    expect(rows[1].querySelector('.open-pill.terminate')?.textContent).toBe('🛑 Kill (↵)');
    expect(rows[1].querySelector('.secondary-button')?.textContent).toContain('💀 Kill All');
    expect(rows[0].querySelector('.category-pill.web-search')).not.toBeNull();
    expect(rows[0].querySelector('.item-title')?.textContent).toBe('a&b.txt');
    expect(rows[2].querySelector('.color-swatch')).not.toBeNull();
    expect(rows[2].querySelector('.item-icon')).toBeNull();
  });
});

describe('row images', () => {
  const imageRow: ResultItem = { ...fileRow, iconUrl: 'zoralt://icon/file?path=%2Ftmp%2Fa.txt' };
  const leading = (row: HTMLElement) => ({
    text: row.querySelector('.item-icon')!.textContent,
    image: row.querySelector<HTMLImageElement>('.item-icon img'),
  });

  it('keep the emoji until the image has loaded, then show the image in its place', async () => {
    const { rows } = show([imageRow], 0);
    let icon = leading(rows[0]);
    expect(icon.text).toBe('📄');
    expect(icon.image?.classList.contains('loading')).toBe(true);
    await act(() => void icon.image!.dispatchEvent(new Event('load')));
    icon = leading(rows[0]);
    expect(icon.text).toBe('');
    expect(icon.image?.classList.contains('loading')).toBe(false);
  });

  it('keep the emoji for good when the image fails', async () => {
    const { rows } = show([imageRow], 0);
    await act(() => void leading(rows[0]).image!.dispatchEvent(new Event('error')));
    expect(leading(rows[0])).toEqual({ text: '📄', image: null });
  });

  it('never show the image of the item a reused row held before', async () => {
    const { host, rows } = show([imageRow], 0);
    await act(() => void leading(rows[0]).image!.dispatchEvent(new Event('load')));
    const next = { ...imageRow, icon: '📁', iconUrl: 'zoralt://icon/folder?path=%2Ftmp' };
    const handlers = { onExecute: vi.fn(), onSecondaryExecute: vi.fn(), onSelectIndex: vi.fn() };
    await act(() => render(h(ResultList, { results: [next], selectedIndex: 0, searchQuery: '', ...handlers }), host));
    const icon = leading(host.querySelector<HTMLElement>('.search-item-row')!);
    expect(icon.text).toBe('📁');
    expect(icon.image?.getAttribute('src')).toBe(next.iconUrl);
    expect(icon.image?.classList.contains('loading')).toBe(true);
  });

  it('are not asked for by rows without an address', () => {
    const { rows } = show([fileRow, processRow], 0);
    expect(rows.map((row) => leading(row).image)).toEqual([null, null]);
  });
});
