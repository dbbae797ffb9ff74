// @vitest-environment happy-dom
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { h, render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppConfig, ShortcutStatus } from '../backend';
import { type Backend, Launcher } from '../page/launcher';
import { type AboutInfo, aboutInfo } from './aboutLinks';
import { SettingsView } from './SettingsView';

// Lets Preact render and run its effects, which wait for the next frame.
const settle = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<null>((done, fail) => {
    resolve = () => done(null);
    reject = fail;
  });
  return { promise, resolve, reject };
}

let backend: {
  updateConfig: ReturnType<typeof vi.fn>;
  getAppVersion: ReturnType<typeof vi.fn>;
  getShortcutStatus: ReturnType<typeof vi.fn>;
  openUrl: ReturnType<typeof vi.fn>;
};
const grab: ShortcutStatus = { way: 'grab', trigger: '', problem: '' };
let launcher: Launcher;

/** The view wired to a page over a fake backend, as the launcher page wires it. */
function open(about: AboutInfo = aboutInfo({})) {
  const host = document.createElement('div');
  document.body.append(host);
  const onClose = vi.fn();
  const Page = () =>
    h(SettingsView, {
      config: launcher.config.value,
      onUpdateConfig: (config: AppConfig) => launcher.updateConfig(config),
      onClose,
      getAppVersion: () => launcher.getAppVersion(),
      getShortcutStatus: () => launcher.getShortcutStatus(),
      openUrl: (url: string) => launcher.openUrl(url),
      about,
    });
  render(h(Page, {}), host);
  const button = (text: string) => Array.from(host.querySelectorAll('button')).find((candidate) => candidate.textContent === text)!;
  const status = () => host.querySelector('.settings-status')?.textContent ?? null;
  const way = () => host.querySelector('.shortcut-way')?.textContent ?? null;
  return { host, onClose, button, status, way };
}

beforeEach(() => {
  backend = {
    updateConfig: vi.fn(async () => null),
    getAppVersion: vi.fn(async () => '2.3.4'),
    getShortcutStatus: vi.fn(async () => grab),
    openUrl: vi.fn(async () => {}),
  };
  launcher = new Launcher(backend as unknown as Backend);
});

afterEach(() => {
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

describe('settings view', () => {
  it('moves a switch only once the backend has taken the whole record', async () => {
    const pending = deferred();
    backend.updateConfig.mockReturnValue(pending.promise);
    const { host } = open();
    const autostart = host.querySelector<HTMLButtonElement>('[aria-label="Toggle launch on system startup"]')!;
    autostart.click();
    expect(backend.updateConfig).toHaveBeenCalledWith({ shortcut: 'Alt+Space', hide_on_blur: true, theme: 'system', autostart: false });
    await settle();
    expect(autostart.getAttribute('aria-checked')).toBe('true');
    pending.resolve();
    await settle();
    expect(autostart.getAttribute('aria-checked')).toBe('false');
  });

  it('leaves a refused switch where it was, logs it and shows nothing', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    backend.updateConfig.mockRejectedValue('disk full');
    const { host, status } = open();
    const hideOnBlur = host.querySelector<HTMLButtonElement>('[aria-label="Toggle hide on blur"]')!;
    hideOnBlur.click();
    await settle();
    expect(hideOnBlur.getAttribute('aria-checked')).toBe('true');
    expect(errors).toHaveBeenCalledWith('Failed to update config:', 'disk full');
    expect(status()).toBeNull();
  });

  it('marks a chosen preset active and says so once the backend took it', async () => {
    const { host, button, status } = open();
    button('Ctrl + K').click();
    await settle();
    expect(backend.updateConfig).toHaveBeenCalledWith({ shortcut: 'Control+K', hide_on_blur: true, theme: 'system', autostart: true });
    expect(host.querySelector('.preset-chip.active')?.textContent).toBe('Ctrl + K');
    expect(status()).toBe('✓ Shortcut updated to: Control+K');
    expect(Array.from(host.querySelectorAll('.key-cap')).map((cap) => cap.textContent)).toEqual(['Control', 'K']);
  });

  it.each([
    ["Failed to register shortcut 'Alt+P': taken", "⚠ Failed to register shortcut 'Alt+P': taken"],
    [new Error('The launcher bridge is not available'), '⚠ Failed to set shortcut'],
  ])('shows a refused shortcut (%s) and keeps the old one', async (refusal, shown) => {
    backend.updateConfig.mockRejectedValue(refusal);
    const { host, button, status } = open();
    button('Alt + P').click();
    await settle();
    expect(status()).toBe(shown);
    expect(host.querySelector('.preset-chip.active')?.textContent).toBe('Alt + Space (Recommended)');
  });

  it('resets to Alt+Space from the footer and closes from "Done" and "✕"', async () => {
    launcher.config.value = { ...launcher.config.value, shortcut: 'Control+K' };
    const { host, button, onClose } = open();
    button('Reset Default (Alt + Space)').click();
    await settle();
    expect(backend.updateConfig).toHaveBeenCalledWith(expect.objectContaining({ shortcut: 'Alt+Space' }));
    button('Done').click();
    host.querySelector<HTMLButtonElement>('[aria-label="Close settings"]')!.click();
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("shows the version the backend gives, or the build's own when it cannot", async () => {
    const first = open();
    await settle();
    expect(first.host.querySelector('.version-badge')?.textContent).toBe('v2.3.4');
    vi.spyOn(console, 'error').mockImplementation(() => {});
    backend.getAppVersion.mockRejectedValue('no version');
    const second = open();
    await settle();
    // The test runner runs in ui/, beside the source tree's VERSION file.
    const built = readFileSync(join(process.cwd(), '..', 'VERSION'), 'utf8').trim();
    expect(second.host.querySelector('.version-badge')?.textContent).toBe(`v${built}`);
    expect(console.error).toHaveBeenCalledWith('Failed to load app version:', 'no version');
  });

  it('asks for the version once, though the page hands it a new function on every drawing', async () => {
    const host = document.createElement('div');
    document.body.append(host);
    const asks = [vi.fn(async () => '2.3.4'), vi.fn(async () => '2.3.4')];
    for (const getAppVersion of asks) {
      const props = {
        config: launcher.config.value,
        onUpdateConfig: vi.fn(),
        onClose: vi.fn(),
        openUrl: vi.fn(),
        getShortcutStatus: vi.fn(async () => grab),
      };
      // act runs the drawing's effects before it returns.
      await act(() => render(h(SettingsView, { ...props, getAppVersion, about: aboutInfo({}) }), host));
    }
    expect(asks[0]).toHaveBeenCalledTimes(1);
    expect(asks[1]).not.toHaveBeenCalled();
  });

  it('offers no publisher line and no links unless the build configured them', () => {
    const bare = open();
    expect(bare.host.querySelector('.about-publisher, .link-button')).toBeNull();
    const configured = open(aboutInfo({ VITE_PUBLISHER_NAME: 'Kelvane', VITE_PUBLISHER_URL: 'https://kelvane.example' }));
    expect(configured.host.querySelector('.about-publisher')?.textContent).toBe('by Kelvane');
    configured.button('🏢 About Us ↗').click();
    expect(backend.openUrl).toHaveBeenCalledWith('https://kelvane.example/');
  });

  it('says why a link could not be opened', async () => {
    backend.openUrl.mockRejectedValue('Failed to open link in browser: no program takes https links');
    const { button, status } = open(aboutInfo({ VITE_PRODUCT_URL: 'https://kelvane.example/privacy' }));
    button('🛡️ Privacy Policy ↗').click();
    await settle();
    expect(status()).toBe('⚠ Failed to open link in browser: no program takes https links');
  });

  describe('how the desktop takes the shortcut', () => {
    it('says nothing where the launcher takes the key itself', async () => {
      const { way } = open();
      await settle();
      expect(backend.getShortcutStatus).toHaveBeenCalled();
      expect(way()).toBeNull();
    });

    it('shows the trigger the desktop chose, and asks again after a change', async () => {
      backend.getShortcutStatus.mockResolvedValue({ way: 'portal', trigger: 'Meta+Z', problem: '' });
      const { button, way } = open();
      await settle();
      expect(way()).toBe('The desktop holds the shortcut for Zoralt: Meta+Z');
      backend.getShortcutStatus.mockResolvedValue({ way: 'portal', trigger: 'Ctrl+K', problem: '' });
      button('Ctrl + K').click();
      await settle();
      expect(way()).toBe('The desktop holds the shortcut for Zoralt: Ctrl+K');
    });

    it('asks again until the desktop has answered', async () => {
      backend.getShortcutStatus
        .mockResolvedValueOnce({ way: 'portal', trigger: '', problem: '' })
        .mockResolvedValue({ way: 'portal', trigger: 'Alt+Space', problem: '' });
      const { way } = open();
      await settle();
      expect(way()).toBe('Waiting for the desktop to confirm the shortcut…');
      await vi.waitFor(() => expect(way()).toBe('The desktop holds the shortcut for Zoralt: Alt+Space'), { timeout: 3000 });
    });

    it('tells the user which command to bind where the desktop offers no way', async () => {
      backend.getShortcutStatus.mockResolvedValue({ way: 'grab_x11_only', trigger: '', problem: '' });
      const { host, way } = open();
      await settle();
      expect(way()).toContain('zoralt-call toggle_spotlight');
      expect(host.querySelector('.shortcut-way.notice')).not.toBeNull();
    });
  });
});
