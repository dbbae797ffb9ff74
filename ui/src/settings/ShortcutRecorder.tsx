import { useLayoutEffect, useState } from 'preact/hooks';
import { type Combination, captureCombination, storedShortcutParts } from './shortcutCapture';

export interface ShortcutRecorderProps {
  currentShortcut: string;
  /** Completes once the change has been sent and its outcome shown; never fails. */
  onShortcutChange: (shortcut: string) => Promise<void>;
}

export function ShortcutRecorder({ currentShortcut, onShortcutChange }: ShortcutRecorderProps) {
  const [recording, setRecording] = useState(false);
  const [combination, setCombination] = useState<Combination | null>(null);
  const [saving, setSaving] = useState(false);

  // Listening starts in the same task that shows the recording state, so that a key pressed as
  // soon as it shows is recorded, not given to the page.
  useLayoutEffect(() => {
    if (!recording) return;
    // While recording, every key press is the shortcut being recorded: nothing else sees it, and
    // the two buttons are used with the pointer.
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.key === 'Escape') {
        setRecording(false);
        setCombination(null);
        return;
      }
      setCombination(captureCombination(event));
    };
    window.addEventListener('keydown', onKeyDown, { capture: true });
    return () => window.removeEventListener('keydown', onKeyDown, { capture: true });
  }, [recording]);

  const save = async () => {
    if (!combination?.isValid || saving) return;
    setSaving(true);
    // The settings view reports the outcome; either way the recorder shows the stored shortcut again.
    await onShortcutChange(combination.shortcut);
    setRecording(false);
    setCombination(null);
    setSaving(false);
  };
  const cancel = () => {
    setRecording(false);
    setCombination(null);
  };

  if (!recording) {
    return (
      <div class="recorder">
        <div class="key-caps">
          {storedShortcutParts(currentShortcut).map((part, index) => (
            <kbd class="key-cap" key={index}>
              {part}
            </kbd>
          ))}
        </div>
        <button type="button" class="dialog-button secondary" onClick={() => setRecording(true)}>
          Record New Shortcut
        </button>
      </div>
    );
  }

  const parts = combination?.displayParts ?? [];
  return (
    <div class="recorder recording">
      <div class="recorder-line">
        <span class="recording-dot" aria-hidden="true" />
        {parts.length > 0 ? (
          <div class="key-caps">
            {parts.map((part, index) => (
              <kbd class="key-cap highlighted" key={index}>
                {part}
              </kbd>
            ))}
          </div>
        ) : (
          <span class="recorder-prompt">
            Press key combination (e.g. <kbd>Alt + Space</kbd> or <kbd>Ctrl + K</kbd>)...
          </span>
        )}
      </div>
      {combination?.error ? (
        <div class="recorder-message error">{combination.error}</div>
      ) : (
        combination?.isValid && <div class="recorder-message valid">✓ Valid combination</div>
      )}
      <div class="recorder-buttons">
        <button type="button" class="dialog-button primary" disabled={!combination?.isValid || saving} onClick={() => void save()}>
          {saving ? 'Registering...' : 'Save Hotkey'}
        </button>
        <button type="button" class="dialog-button secondary" onClick={cancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}
