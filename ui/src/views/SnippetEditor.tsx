import { useEffect, useRef, useState } from 'preact/hooks';
import type { SnippetItem } from '../backend';
import { Dialog } from '../common/Dialog';
import { type SnippetFields, startingFields, submitSnippet } from './snippetForm';

export interface SnippetEditorProps {
  initialSnippet: SnippetItem | null;
  initialContent?: string;
  onSave: (snippet: SnippetItem) => void;
  onClose: () => void;
}

export function SnippetEditor({ initialSnippet, initialContent = '', onSave, onClose }: SnippetEditorProps) {
  const [fields, setFields] = useState<SnippetFields>(() => startingFields(initialSnippet, initialContent));
  const [error, setError] = useState('');
  const titleField = useRef<HTMLInputElement>(null);

  // New inputs start the form over, as if it had just been opened on them.
  const opened = useRef(false);
  useEffect(() => {
    if (opened.current) {
      setFields(startingFields(initialSnippet, initialContent));
      setError('');
    }
    opened.current = true;
    titleField.current?.focus();
  }, [initialSnippet, initialContent]);

  const edit = (name: keyof SnippetFields) => (event: Event) => {
    const value = (event.currentTarget as HTMLInputElement | HTMLTextAreaElement).value;
    setFields((current) => ({ ...current, [name]: value }));
  };

  // Runs only once the web view's own required-field check has passed.
  const onSubmit = (event: Event) => {
    event.preventDefault();
    const outcome = submitSnippet(fields, initialSnippet, Date.now());
    if (outcome.ok) onSave(outcome.snippet);
    else setError(outcome.error);
  };

  const heading = initialSnippet ? 'Edit Snippet' : 'New Snippet';
  return (
    <Dialog label={heading} class="editor-card">
      <div class="dialog-header">
        <span class="dialog-icon">✂️</span>
        <h2 class="dialog-heading">{heading}</h2>
        <button type="button" class="icon-button dialog-close" aria-label="Close" onClick={onClose}>
          ✕
        </button>
      </div>
      <form class="editor-form" onSubmit={onSubmit}>
        <label class="field">
          <span class="field-label">Title</span>
          <input
            ref={titleField}
            class="field-input"
            type="text"
            name="title"
            required
            placeholder="e.g. Work Email, Zoom Link"
            value={fields.title}
            onInput={edit('title')}
          />
        </label>
        <label class="field">
          <span class="field-label">Trigger Shortcut (start with !)</span>
          <input
            class="field-input mono"
            type="text"
            name="trigger"
            required
            spellcheck={false}
            autocomplete="off"
            placeholder="!email"
            value={fields.trigger}
            onInput={edit('trigger')}
          />
        </label>
        <label class="field">
          <span class="field-label">Content to Expand</span>
          <textarea
            class="field-input mono"
            name="content"
            rows={4}
            required
            spellcheck={false}
            placeholder="Enter text to paste..."
            value={fields.content}
            onInput={edit('content')}
          />
        </label>
        {error !== '' && <div class="form-error">⚠ {error}</div>}
        <div class="dialog-buttons">
          <button type="button" class="dialog-button secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" class="dialog-button primary">
            Save Snippet
          </button>
        </div>
      </form>
    </Dialog>
  );
}
