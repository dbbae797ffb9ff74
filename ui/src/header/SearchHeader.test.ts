// @vitest-environment happy-dom
import { h, render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { browserImageReader } from './pastedImage';
import { SearchHeader } from './SearchHeader';

function mount(activeMode: 'search' | 'clipboard' = 'clipboard') {
  const props = {
    activeMode,
    searchQuery: 'abc',
    onQueryChange: vi.fn(),
    onSelectMode: vi.fn(),
    onOpenSettings: vi.fn(),
    onPasteImageData: vi.fn(),
    onPasteImage: vi.fn(),
  };
  const host = document.createElement('div');
  document.body.append(host);
  render(h(SearchHeader, props), host);
  return { host, props, field: host.querySelector<HTMLInputElement>('.search-field')! };
}

function paste(target: HTMLElement, items: Array<{ type: string; file: File | null }>) {
  const event = new Event('paste', { bubbles: true, cancelable: true });
  const list = items.map(({ type, file }) => ({ kind: 'file', type, getAsFile: () => file }));
  Object.defineProperty(event, 'clipboardData', { value: { items: list } });
  target.dispatchEvent(event);
  return event;
}

afterEach(() => vi.restoreAllMocks());

describe('search header', () => {
  it('turns a pasted image file into a record with its own size', async () => {
    vi.spyOn(browserImageReader, 'readAsDataUrl').mockResolvedValue('data:image/png;base64,AAAA');
    vi.spyOn(browserImageReader, 'measure').mockResolvedValue({ width: 1920, height: 1080 });
    const { props, field } = mount();
    const file = new File([new Uint8Array(1_500_000)], 'shot.png', { type: 'image/png' });
    const event = paste(field, [
      { type: 'text/plain', file: null },
      { type: 'image/png', file },
    ]);
    expect(event.defaultPrevented).toBe(true);
    await vi.waitFor(() => expect(props.onPasteImageData).toHaveBeenCalled());
    expect(props.onPasteImageData).toHaveBeenCalledWith({
      width: 1920,
      height: 1080,
      size_bytes: 1_500_000,
      size_str: '1.43 MB',
      preview_base64: 'data:image/png;base64,AAAA',
      source_data_uri: 'data:image/png;base64,AAAA',
    });
  });

  it('asks the page to reload an image pasted without a file, and leaves text pastes alone', () => {
    const { props, field } = mount();
    expect(paste(field, [{ type: 'text/plain', file: null }]).defaultPrevented).toBe(false);
    expect(props.onPasteImage).not.toHaveBeenCalled();
    paste(field, [{ type: 'image/bmp', file: null }]);
    expect(props.onPasteImage).toHaveBeenCalledTimes(1);
  });

  it('shows the back button and the mode placeholder outside search mode', () => {
    const { host, props, field } = mount('clipboard');
    expect(field.placeholder).toBe('Search clipboard history...');
    expect(host.querySelector('.search-glyph')).toBeNull();
    host.querySelector<HTMLButtonElement>('.back-button')!.click();
    expect(props.onSelectMode).toHaveBeenCalledWith('search');
    host.querySelector<HTMLButtonElement>('[title="Clear search"]')!.click();
    expect(props.onQueryChange).toHaveBeenCalledWith('');
  });

  it('hands the page its controls once, and their clear reaches the handler of the latest drawing', async () => {
    const onControls = vi.fn();
    const host = document.createElement('div');
    document.body.append(host);
    const draw = (onQueryChange: (text: string) => void) =>
      render(
        h(SearchHeader, {
          activeMode: 'search',
          searchQuery: 'abc',
          onQueryChange,
          onSelectMode: vi.fn(),
          onOpenSettings: vi.fn(),
          onPasteImageData: vi.fn(),
          onPasteImage: vi.fn(),
          onControls: (controls) => onControls(controls),
        }),
        host,
      );
    const first = vi.fn();
    const second = vi.fn();
    // act runs the effects of each drawing before the next.
    await act(() => draw(first));
    await act(() => draw(second));
    expect(onControls).toHaveBeenCalledTimes(1);
    onControls.mock.calls[0][0].clear();
    expect(second).toHaveBeenCalledExactlyOnceWith('');
    expect(first).not.toHaveBeenCalled();
  });
});
