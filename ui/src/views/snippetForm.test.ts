import { describe, expect, it } from 'vitest';
import type { SnippetItem } from '../backend';
import { CONTENT_MISSING, startingFields, submitSnippet, TITLE_MISSING, TRIGGER_INVALID } from './snippetForm';

const stored: SnippetItem = { id: 'a1', title: 'Zoom', trigger: '!zoom', content: 'https://zoom.example/j/1', created_at: 1000 };
const NOW = 5000;

describe('starting values', () => {
  it.each([
    ['editing a snippet', stored, 'ignored', { title: 'Zoom', trigger: '!zoom', content: 'https://zoom.example/j/1' }],
    ['a clipboard entry', null, 'copied text', { title: '', trigger: '!', content: 'copied text' }],
    ['a new snippet', null, '', { title: '', trigger: '!', content: '' }],
  ])('%s', (_case, snippet, initialContent, fields) => {
    expect(startingFields(snippet, initialContent)).toEqual(fields);
  });
});

describe('submitting', () => {
  it.each([
    ['a title of blanks only', { title: '   ', trigger: '!x', content: 'c' }, TITLE_MISSING],
    ['a blank before the "!"', { title: 'T', trigger: ' !mail', content: 'c' }, TRIGGER_INVALID],
    ['a trigger without "!"', { title: 'T', trigger: 'mail', content: 'c' }, TRIGGER_INVALID],
    ['a trigger of blanks only', { title: 'T', trigger: '  ', content: 'c' }, TRIGGER_INVALID],
    ['content of blanks only', { title: 'T', trigger: '!x', content: ' \n\t' }, CONTENT_MISSING],
    // The first failing field speaks.
    ['everything blank', { title: ' ', trigger: ' ', content: ' ' }, TITLE_MISSING],
  ])('refuses %s', (_case, fields, error) => {
    expect(submitSnippet(fields, null, NOW)).toEqual({ ok: false, error });
  });

  it('saves a new snippet trimmed, with a lower-case trigger, an empty id and the current time', () => {
    const outcome = submitSnippet({ title: ' Mail ', trigger: '!Mail ', content: '\n  a@b.example\n\n' }, null, NOW);
    expect(outcome).toEqual({
      ok: true,
      snippet: { id: '', title: 'Mail', trigger: '!mail', content: 'a@b.example', created_at: NOW },
    });
  });

  it('keeps the id and creation time of an edited snippet', () => {
    const outcome = submitSnippet({ title: 'Zoom 2', trigger: '!zoom', content: 'new link' }, stored, NOW);
    expect(outcome).toEqual({ ok: true, snippet: { id: 'a1', title: 'Zoom 2', trigger: '!zoom', content: 'new link', created_at: 1000 } });
  });
});
