// @vitest-environment happy-dom
import { h, render } from 'preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SnippetItem } from '../backend';
import { SnippetEditor } from './SnippetEditor';
import { TRIGGER_INVALID } from './snippetForm';

const stored: SnippetItem = { id: 'a1', title: 'Zoom', trigger: '!zoom', content: 'https://zoom.example/j/1', created_at: 1000 };

function open(initialSnippet: SnippetItem | null, initialContent?: string) {
  const onSave = vi.fn();
  const onClose = vi.fn();
  const host = document.createElement('div');
  document.body.append(host);
  render(h(SnippetEditor, { initialSnippet, initialContent, onSave, onClose }), host);
  const field = (name: string) => host.querySelector<HTMLInputElement | HTMLTextAreaElement>(`[name="${name}"]`)!;
  const type = (name: string, text: string) => {
    field(name).value = text;
    field(name).dispatchEvent(new Event('input', { bubbles: true }));
  };
  const submit = () => host.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
  const settle = () => new Promise((done) => setTimeout(done, 0));
  return { host, onSave, onClose, field, type, submit, settle };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('snippet editor', () => {
  it.each([
    ['"★ Snippet" on an entry', null, '<b>copied</b>', 'New Snippet', ['', '!', '<b>copied</b>']],
    ['"+ New Snippet"', null, undefined, 'New Snippet', ['', '!', '']],
    ['"✏️ Edit" on a snippet', stored, undefined, 'Edit Snippet', ['Zoom', '!zoom', 'https://zoom.example/j/1']],
  ])('opened from %s starts with its values', (_case, snippet, content, heading, values) => {
    const { host, field } = open(snippet, content);
    expect(host.querySelector('.dialog-heading')?.textContent).toBe(heading);
    expect(['title', 'trigger', 'content'].map((name) => field(name).value)).toEqual(values);
    expect(['title', 'trigger', 'content'].every((name) => field(name).required)).toBe(true);
  });

  it('saves what was typed, trimmed and with a lower-case trigger', async () => {
    const editor = open(null, '  me@work.example \n');
    editor.type('title', 'Mail');
    editor.type('trigger', '!Mail');
    await editor.settle();
    editor.submit();
    expect(editor.onSave).toHaveBeenCalledExactlyOnceWith({
      id: '',
      title: 'Mail',
      trigger: '!mail',
      content: 'me@work.example',
      created_at: expect.any(Number),
    });
  });

  it('refuses a trigger without its "!" with a message, and saves nothing', async () => {
    const editor = open(stored);
    editor.type('trigger', ' !zoom');
    await editor.settle();
    editor.submit();
    await editor.settle();
    expect(editor.host.querySelector('.form-error')?.textContent).toBe(`⚠ ${TRIGGER_INVALID}`);
    expect(editor.onSave).not.toHaveBeenCalled();
  });

  it('closes from "✕" and from "Cancel" without saving', () => {
    const { host, onClose, onSave } = open(stored);
    host.querySelector<HTMLButtonElement>('[aria-label="Close"]')!.click();
    Array.from(host.querySelectorAll('button')).find((button) => button.textContent === 'Cancel')!.click();
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(onSave).not.toHaveBeenCalled();
  });
});
