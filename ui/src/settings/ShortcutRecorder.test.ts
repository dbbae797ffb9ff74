// @vitest-environment happy-dom
import { h, render } from 'preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MISSING_KEY_ERROR } from './shortcutCapture';
import { ShortcutRecorder } from './ShortcutRecorder';

// Lets Preact render and run its effects, which wait for the next frame.
const settle = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));

async function recorder(onShortcutChange = vi.fn(async (_shortcut: string) => {})) {
  const host = document.createElement('div');
  document.body.append(host);
  render(h(ShortcutRecorder, { currentShortcut: 'Control+Space', onShortcutChange }), host);
  const button = (text: string) => Array.from(host.querySelectorAll('button')).find((candidate) => candidate.textContent === text);
  const caps = () => Array.from(host.querySelectorAll('.key-cap')).map((cap) => cap.textContent);
  const message = () => host.querySelector('.recorder-message')?.textContent ?? null;
  const press = async (init: KeyboardEventInit) => {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    document.body.dispatchEvent(event);
    await settle();
    return event;
  };
  return { host, button, caps, message, press, onShortcutChange };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('shortcut recorder', () => {
  it('shows the stored shortcut as stored, and captures nothing until asked to', async () => {
    const view = await recorder();
    expect(view.caps()).toEqual(['Control', 'Space']);
    const event = await view.press({ key: 'Escape', code: 'Escape' });
    expect(event.defaultPrevented).toBe(false);
    expect(view.button('Record New Shortcut')).toBeDefined();
  });

  it('records a combination, keeps every key from the page, and saves it', async () => {
    const view = await recorder();
    view.button('Record New Shortcut')!.click();
    await settle();
    const pageKeys = vi.fn();
    window.addEventListener('keydown', pageKeys);

    await view.press({ key: 'Alt', code: 'AltLeft', altKey: true });
    expect(view.caps()).toEqual(['Alt']);
    expect(view.message()).toBe(MISSING_KEY_ERROR);
    expect(view.button('Save Hotkey')!.disabled).toBe(true);

    const enter = await view.press({ key: 'K', code: 'KeyK', ctrlKey: true, shiftKey: true });
    window.removeEventListener('keydown', pageKeys);
    expect(enter.defaultPrevented).toBe(true);
    expect(pageKeys).not.toHaveBeenCalled();
    expect(view.caps()).toEqual(['Ctrl', 'Shift', 'K']);
    expect(view.message()).toBe('✓ Valid combination');

    view.button('Save Hotkey')!.click();
    await settle();
    expect(view.onShortcutChange).toHaveBeenCalledExactlyOnceWith('Control+Shift+K');
    // Back to the stored shortcut: the page's config decides what it is after the change.
    expect(view.caps()).toEqual(['Control', 'Space']);
  });

  it('shows "Registering..." while the change is on its way', async () => {
    let finish!: () => void;
    const view = await recorder(vi.fn(() => new Promise<void>((done) => (finish = done))));
    view.button('Record New Shortcut')!.click();
    await settle();
    await view.press({ key: ' ', code: 'Space', metaKey: true });
    view.button('Save Hotkey')!.click();
    await settle();
    expect(view.button('Registering...')!.disabled).toBe(true);
    finish();
    await settle();
    expect(view.button('Record New Shortcut')).toBeDefined();
  });

  it('cancels on Escape without saving', async () => {
    const view = await recorder();
    view.button('Record New Shortcut')!.click();
    await settle();
    await view.press({ key: 'P', code: 'KeyP', altKey: true });
    await view.press({ key: 'Escape', code: 'Escape' });
    expect(view.button('Record New Shortcut')).toBeDefined();
    expect(view.onShortcutChange).not.toHaveBeenCalled();
  });
});
