import { useEffect, useRef, useState } from 'preact/hooks';
import type { AppConfig, ShortcutStatus } from '../backend';
import { Dialog } from '../common/Dialog';
import type { AboutInfo } from './aboutLinks';
import {
  DEFAULT_SHORTCUT,
  DEFAULT_VERSION,
  SHORTCUT_PRESETS,
  type Status,
  awaitingDesktop,
  linkFailedStatus,
  shortcutFailedStatus,
  shortcutSavedStatus,
  shortcutWayLine,
  TOGGLE_COMMAND,
} from './settingsRules';
import { ShortcutRecorder } from './ShortcutRecorder';

export interface SettingsViewProps {
  /** The page's config: the switches and chips show it, so they move only once the backend took a change. */
  config: AppConfig;
  /** Sends a whole record; fails with the backend's error. */
  onUpdateConfig: (config: AppConfig) => Promise<void>;
  onClose: () => void;
  getAppVersion: () => Promise<string>;
  /** How the desktop takes the shortcut now. */
  getShortcutStatus: () => Promise<ShortcutStatus>;
  /** Fails with the backend's reason when it refused the link. */
  openUrl: (url: string) => Promise<void>;
  about: AboutInfo;
}

export function SettingsView({
  config,
  onUpdateConfig,
  onClose,
  getAppVersion,
  getShortcutStatus,
  openUrl,
  about,
}: SettingsViewProps) {
  const [version, setVersion] = useState(DEFAULT_VERSION);
  const [status, setStatus] = useState<Status>(null);
  const [shortcutStatus, setShortcutStatus] = useState<ShortcutStatus | null>(null);
  const statusLine = useRef<HTMLDivElement>(null);

  // The version is asked for once, when the view opens; the page hands a new function on every
  // drawing, which must not ask again.
  const askVersion = useRef(getAppVersion);
  useEffect(() => {
    askVersion.current().then(
      (answer) => {
        if (answer) setVersion(answer);
      },
      (error) => console.error('Failed to load app version:', error),
    );
  }, []);

  // How the desktop takes the shortcut: asked when the view opens and after each change. A desktop
  // portal answers in its own time (it may ask the user first): until it has, ask again each second.
  const askShortcutStatus = useRef(getShortcutStatus);
  askShortcutStatus.current = getShortcutStatus;
  const refreshShortcutStatus = () =>
    askShortcutStatus.current().then(setShortcutStatus, (error) => console.error('Failed to load shortcut status:', error));
  useEffect(() => void refreshShortcutStatus(), []);
  useEffect(() => {
    if (!awaitingDesktop(shortcutStatus)) return;
    const timer = setTimeout(() => void refreshShortcutStatus(), 1000);
    return () => clearTimeout(timer);
  }, [shortcutStatus]);
  const wayLine = shortcutStatus && shortcutWayLine(shortcutStatus);

  // The status line sits at the end of the scrolling body, below the fold while the recorder is
  // in view: bring each new outcome into sight.
  useEffect(() => {
    if (status) statusLine.current?.scrollIntoView?.({ block: 'nearest' });
  }, [status]);

  const setShortcut = async (shortcut: string) => {
    setStatus(null);
    try {
      await onUpdateConfig({ ...config, shortcut });
      setStatus(shortcutSavedStatus(shortcut));
    } catch (error) {
      setStatus(shortcutFailedStatus(error));
    }
    void refreshShortcutStatus();
  };
  const openLink = async (url: string) => {
    setStatus(null);
    try {
      await openUrl(url);
    } catch (error) {
      setStatus(linkFailedStatus(error));
    }
  };
  const toggleAutostart = () =>
    onUpdateConfig({ ...config, autostart: !config.autostart }).catch((error) =>
      console.error('Failed to update autostart config:', error),
    );
  const toggleHideOnBlur = () =>
    onUpdateConfig({ ...config, hide_on_blur: !config.hide_on_blur }).catch((error) =>
      console.error('Failed to update config:', error),
    );

  return (
    <Dialog label="Launcher Settings" class="settings-card">
      <div class="dialog-header">
        <span class="dialog-icon">⚙️</span>
        <div class="dialog-titles">
          <h2 class="dialog-heading">Launcher Settings</h2>
          <p class="dialog-subheading">Customize global hotkey and system startup behaviors</p>
        </div>
        <button type="button" class="icon-button dialog-close" aria-label="Close settings" onClick={onClose}>
          ✕
        </button>
      </div>
      <div class="settings-body scroll-area">
        <section class="settings-section">
          <h3 class="section-label">Global Activation Shortcut</h3>
          <ShortcutRecorder currentShortcut={config.shortcut} onShortcutChange={setShortcut} />
          {wayLine && <p class={`shortcut-way ${wayLine.kind}`}>{withCommand(wayLine.text)}</p>}
        </section>
        <section class="settings-section">
          <h3 class="section-label">Quick Presets</h3>
          <div class="preset-chips">
            {SHORTCUT_PRESETS.map((preset) => (
              <button
                type="button"
                key={preset.shortcut}
                class={preset.shortcut === config.shortcut ? 'preset-chip active' : 'preset-chip'}
                onClick={() => void setShortcut(preset.shortcut)}
              >
                {preset.label}
              </button>
            ))}
          </div>
        </section>
        <SwitchRow
          title="Launch on system startup"
          line="Automatically start Zoralt in background when PC turns on"
          label="Toggle launch on system startup"
          on={config.autostart}
          onToggle={toggleAutostart}
        />
        <SwitchRow
          title="Hide on blur"
          line="Automatically hide launcher when clicking away"
          label="Toggle hide on blur"
          on={config.hide_on_blur}
          onToggle={toggleHideOnBlur}
        />
        <AboutBox version={version} about={about} openLink={(url) => void openLink(url)} />
        {status && (
          <div ref={statusLine} class={`settings-status ${status.kind}`} role="status">
            {status.kind === 'success' ? '✓' : '⚠'} {status.text}
          </div>
        )}
      </div>
      <div class="dialog-footer">
        <button type="button" class="text-button" onClick={() => void setShortcut(DEFAULT_SHORTCUT)}>
          Reset Default (Alt + Space)
        </button>
        <button type="button" class="dialog-button primary" onClick={onClose}>
          Done
        </button>
      </div>
    </Dialog>
  );
}

/** The text with the command to bind set as code, so that it reads as something to type. */
function withCommand(text: string) {
  const [before, ...after] = text.split(TOGGLE_COMMAND);
  return [before, ...after.flatMap((part, index) => [<code key={index}>{TOGGLE_COMMAND}</code>, part])];
}

interface SwitchRowProps {
  title: string;
  line: string;
  label: string;
  on: boolean;
  onToggle: () => void;
}

function SwitchRow({ title, line, label, on, onToggle }: SwitchRowProps) {
  return (
    <div class="switch-row">
      <div class="switch-text">
        <div class="switch-title">{title}</div>
        <div class="switch-line">{line}</div>
      </div>
      <button type="button" role="switch" aria-checked={on} aria-label={label} class={on ? 'switch on' : 'switch'} onClick={onToggle}>
        <span class="switch-handle" />
      </button>
    </div>
  );
}

function AboutBox({ version, about, openLink }: { version: string; about: AboutInfo; openLink: (url: string) => void }) {
  return (
    <div class="about-box">
      <div class="about-name">
        <span>Zoralt</span>
        <span class="version-badge">v{version}</span>
      </div>
      {about.publisher && <div class="about-publisher">by {about.publisher}</div>}
      <p class="about-note">
        🔒 <b>100% Private &amp; Local</b> — Zoralt runs entirely offline on your PC. No analytics, tracking, or external cloud
        transmission.
      </p>
      {about.links.length > 0 && (
        <div class="about-links">
          {about.links.map((link) => (
            <button type="button" key={link.label} class="link-button" onClick={() => openLink(link.url)}>
              {link.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
