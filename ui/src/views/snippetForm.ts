// The snippet editor's rules: the fields it starts with and what a submission turns into.
import type { SnippetItem } from '../backend';

export interface SnippetFields {
  title: string;
  trigger: string;
  content: string;
}

export const TITLE_MISSING = 'Please enter a snippet title';
export const TRIGGER_INVALID = "Trigger prefix should start with '!' (e.g. !email)";
export const CONTENT_MISSING = 'Please enter snippet content';

export type SubmitOutcome = { ok: true; snippet: SnippetItem } | { ok: false; error: string };

/** An edited snippet starts with its own values; a new one with the given content and a bare "!". */
export function startingFields(initialSnippet: SnippetItem | null, initialContent = ''): SnippetFields {
  if (initialSnippet) {
    return { title: initialSnippet.title, trigger: initialSnippet.trigger, content: initialSnippet.content };
  }
  return { title: '', trigger: '!', content: initialContent };
}

/**
 * Checks the fields in the order the user reads them and builds the record to save. An edited
 * snippet keeps its id and creation time; a new one has an empty id and is created `now`.
 */
export function submitSnippet(fields: SnippetFields, initialSnippet: SnippetItem | null, now: number): SubmitOutcome {
  const title = fields.title.trim();
  const trigger = fields.trigger.trim();
  const content = fields.content.trim();
  if (title === '') return { ok: false, error: TITLE_MISSING };
  // The trigger as typed must begin with "!": a blank before it is refused, not trimmed away.
  if (trigger === '' || !fields.trigger.startsWith('!')) return { ok: false, error: TRIGGER_INVALID };
  if (content === '') return { ok: false, error: CONTENT_MISSING };
  return {
    ok: true,
    snippet: {
      id: initialSnippet?.id ?? '',
      title,
      trigger: trigger.toLowerCase(),
      content,
      created_at: initialSnippet?.created_at ?? now,
    },
  };
}
