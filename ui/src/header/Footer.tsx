import { Fragment } from 'preact';
import { KeyBadge } from '../common/KeyBadge';
import type { Mode } from '../page/launcher';
import { shortcutParts } from './shortcutParts';

interface KeyHint {
  keys: string[];
  word: string;
}

const KEY_HINTS: Record<Mode, KeyHint[]> = {
  search: [
    { keys: ['↑', '↓'], word: 'Navigate' },
    { keys: ['↵'], word: 'Open' },
    { keys: ['⇧↵'], word: 'Explorer' },
    { keys: ['esc'], word: 'Dismiss' },
  ],
  clipboard: [
    { keys: ['↑', '↓'], word: 'Navigate' },
    { keys: ['↵'], word: 'Copy' },
    { keys: ['Del'], word: 'Delete' },
    { keys: ['esc'], word: 'Dismiss' },
  ],
  snippets: [
    { keys: ['↑', '↓'], word: 'Navigate' },
    { keys: ['↵'], word: 'Copy' },
    { keys: ['esc'], word: 'Dismiss' },
  ],
};

export function Footer({ currentShortcut, activeMode }: { currentShortcut: string; activeMode: Mode }) {
  return (
    <footer class="launcher-footer">
      <div class="shortcut-tip">
        <span>Spotlight:</span>
        {shortcutParts(currentShortcut).map((part, index) => (
          <KeyBadge key={index} text={part} />
        ))}
      </div>
      <div class="key-hints">
        {KEY_HINTS[activeMode].map((hint) => (
          <span class="key-hint" key={hint.word}>
            {hint.keys.map((key) => (
              <Fragment key={key}>
                <KeyBadge text={key} variant="subtle" />
              </Fragment>
            ))}
            <span>{hint.word}</span>
          </span>
        ))}
      </div>
    </footer>
  );
}
