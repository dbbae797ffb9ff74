// @vitest-environment happy-dom
// The whole page over a faked bridge: keys pressed in the search field, commands answered the way
// the native side answers them.
import { h, render } from 'preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { backend, type ClipboardItem } from '../backend';
import { Launcher } from './launcher';
import { LauncherPage } from './LauncherPage';

const entry = (id: string): ClipboardItem => ({
  id,
  content: `text ${id}`,
  preview: `text ${id}`,
  item_type: 'Text',
  copied_at: 0,
  char_count: 6,
  line_count: 1,
});

const readOnly = "Failed to write zor_clipboard.json: Read-only file system";

let history: ClipboardItem[];
let sent: { cmd: string; args: Record<string, unknown> }[];
let refusals: Map<string, string>;
let host: HTMLElement;
let launcher: Launcher;

function answer(cmd: string, args: Record<string, unknown>): unknown {
  switch (cmd) {
    case 'plugin:event|listen':
      return 1;
    case 'get_config':
      return { shortcut: 'Alt+Space', hide_on_blur: true, theme: 'system', autostart: true };
    case 'get_clipboard_history':
      return history;
    case 'delete_clipboard_item':
      history = history.filter((item) => item.id !== args.id);
      return null;
    case 'clear_clipboard_history':
      history = [];
      return null;
    default:
      return null;
  }
}

beforeEach(() => {
  history = ['1', '2', '3'].map(entry);
  sent = [];
  refusals = new Map();
  window.webkit = {
    messageHandlers: {
      zoralt: {
        postMessage: vi.fn(async (message: unknown) => {
          const { cmd, args: text } = message as { cmd: string; args: string };
          const args = JSON.parse(text) as Record<string, unknown>;
          sent.push({ cmd, args });
          const refusal = refusals.get(cmd);
          return refusal === undefined ? { ok: true, value: answer(cmd, args) } : { ok: false, value: refusal };
        }),
      },
    },
  };
  vi.spyOn(console, 'error').mockImplementation(() => {});
  host = document.createElement('div');
  document.body.append(host);
  launcher = new Launcher(backend);
  render(h(LauncherPage, { launcher }), host);
});

afterEach(() => {
  render(null, host);
  host.remove();
  delete window.webkit;
  vi.restoreAllMocks();
});

const field = () => host.querySelector<HTMLInputElement>('.search-field')!;
const cards = () => Array.from(host.querySelectorAll('.view-card .clipboard-preview'), (card) => card.textContent);
const message = () => host.querySelector('.view-error')?.textContent;

function type(text: string): void {
  field().value = text;
  field().dispatchEvent(new InputEvent('input', { bubbles: true }));
}

function pressDelete(): KeyboardEvent {
  const input = field();
  input.focus();
  input.setSelectionRange(input.value.length, input.value.length);
  const event = new KeyboardEvent('keydown', { key: 'Delete', bubbles: true, cancelable: true });
  input.dispatchEvent(event);
  return event;
}

async function openClipboard(): Promise<void> {
  launcher.selectMode('clipboard');
  await vi.waitFor(() => expect(cards()).toEqual(['text 1', 'text 2', 'text 3']));
}

describe('the clipboard view over the bridge', () => {
  it('deletes the selected card with Delete from the end of the field', async () => {
    await openClipboard();
    launcher.selectedIndex.value = 1;
    expect(pressDelete().defaultPrevented).toBe(true);
    await vi.waitFor(() => expect(cards()).toEqual(['text 1', 'text 3']));
    expect(sent.filter((request) => request.cmd === 'delete_clipboard_item')).toEqual([
      { cmd: 'delete_clipboard_item', args: { id: '2' } },
    ]);
    expect(message()).toBeUndefined();
  });

  it('shows why a delete failed until the next keystroke in the field', async () => {
    await openClipboard();
    refusals.set('delete_clipboard_item', readOnly);
    pressDelete();
    await vi.waitFor(() => expect(message()).toBe(`⚠ ${readOnly}`));
    expect(host.querySelector('.view-error')?.getAttribute('role')).toBe('alert');
    expect(cards()).toEqual(['text 1', 'text 2', 'text 3']);

    type('text');
    await vi.waitFor(() => expect(message()).toBeUndefined());
  });

  it('shows why clearing the history failed, keeping the cards', async () => {
    await openClipboard();
    refusals.set('clear_clipboard_history', 'Failed to write zor_clipboard.json: No space left on device');
    host.querySelector<HTMLButtonElement>('[title="Clear all history"]')!.click();
    await vi.waitFor(() => expect(message()).toBe('⚠ Failed to write zor_clipboard.json: No space left on device'));
    expect(cards()).toEqual(['text 1', 'text 2', 'text 3']);
  });
});

describe('a result action over the bridge', () => {
  it('shows why locking failed above the results, keeps the window open, and clears it on the next keystroke', async () => {
    const noLocker = 'The screen could not be locked: no screen locker answered';
    refusals.set('lock_screen', noLocker);
    type('lock');
    await vi.waitFor(() => expect(host.querySelector('.search-item-row.selected')?.textContent).toContain('Lock Screen'));
    field().dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    await vi.waitFor(() => expect(message()).toBe(`⚠ ${noLocker}`));
    expect(host.querySelector('.mode-body > .view-error + .result-list')).not.toBeNull();
    expect(sent.map((request) => request.cmd)).toContain('lock_screen');
    expect(sent.map((request) => request.cmd)).not.toContain('hide_spotlight');

    type('lock s');
    await vi.waitFor(() => expect(message()).toBeUndefined());
  });
});
