// @vitest-environment happy-dom
import { readFileSync } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { type AppConfig, type SnippetItem, backend, commandTable } from './backend';

interface NativeCommand {
  name: string;
  args: { key: string; type: string }[];
}

// Written at build time by `zoralt-call --commands`; CTest says where.
const tablePath = process.env.ZORALT_COMMAND_TABLE;
const nativeTable: NativeCommand[] = tablePath ? JSON.parse(readFileSync(tablePath, 'utf8')) : [];

describe.skipIf(!tablePath)('the command table', () => {
  it('lists the native commands with the same keys and types, in the same order', () => {
    const pageTable = Object.entries(commandTable).map(([name, args]) => ({
      name,
      args: Object.entries(args).map(([key, type]) => ({ key, type })),
    }));
    expect(pageTable).toEqual(nativeTable);
  });
});

describe('the facade', () => {
  let posted: { cmd: string; args: Record<string, unknown> }[];
  let failures: Set<string>;

  beforeEach(() => {
    posted = [];
    failures = new Set();
    window.webkit = {
      messageHandlers: {
        zoralt: {
          postMessage: vi.fn(async (message: unknown) => {
            const { cmd, args } = message as { cmd: string; args: string };
            posted.push({ cmd, args: JSON.parse(args) });
            return failures.has(cmd) ? { ok: false, value: `${cmd} failed` } : { ok: true, value: null };
          }),
        },
      },
    };
  });

  afterEach(() => {
    delete window.webkit;
  });

  const config: AppConfig = { shortcut: 'Alt+Space', hide_on_blur: true, theme: 'system', autostart: true };
  const snippet: SnippetItem = { id: '', trigger: '!a', title: 'A', content: 'a', created_at: 0 };
  const image = 'data:image/png;base64,AA==';

  it('reaches every native command with exactly its declared keys', async () => {
    await Promise.all([
      backend.getConfig(), backend.getAppVersion(), backend.getShortcutStatus(), backend.updateConfig(config), backend.toggleSpotlight(),
      backend.hideSpotlight(), backend.showSpotlight(), backend.searchComputer('report'), backend.openPath('/a'),
      backend.showPathInFolder('/a'), backend.lockScreen(), backend.emptyRecycleBin(), backend.sleepSystem(),
      backend.restartSystem(), backend.shutdownSystem(), backend.getRunningProcesses('chrome'), backend.killProcess(42),
      backend.killProcessesByName('chrome'), backend.getClipboardHistory(), backend.searchClipboard('x'),
      backend.copyToClipboard('x'), backend.deleteClipboardItem('id'), backend.clearClipboardHistory(),
      backend.getClipboardImage(), backend.saveClipboardImage(image), backend.saveClipboardImageAsPdf(image),
      backend.copyClipboardImageAsBase64(image), backend.getSnippets(), backend.saveSnippet(snippet),
      backend.deleteSnippet('id'), backend.openExternalUrl('https://example.org'),
    ]);
    const expected = (nativeTable.length ? nativeTable : Object.entries(commandTable).map(([name, args]) => ({
      name,
      args: Object.keys(args).map((key) => ({ key, type: '' })),
    }))).map((command) => ({ cmd: command.name, keys: command.args.map((arg) => arg.key) }));
    const sent = posted.map((request) => ({ cmd: request.cmd, keys: Object.keys(request.args) }));
    const byName = (a: { cmd: string }, b: { cmd: string }) => a.cmd.localeCompare(b.cmd);
    expect(sent.sort(byName)).toEqual(expected.sort(byName));
  });

  it('leaves the process filter out when it is empty', async () => {
    await backend.getRunningProcesses('');
    await backend.getRunningProcesses();
    expect(posted.map((request) => request.args)).toEqual([{}, {}]);
  });

  it('opens a link through the next way when one fails, and a new window only without the bridge', async () => {
    const opened = vi.spyOn(window, 'open').mockImplementation(() => null);
    failures = new Set(['plugin:opener|open_url']);
    await backend.openUrl('https://example.org');
    expect(posted.map((request) => request.cmd)).toEqual(['plugin:opener|open_url', 'open_external_url']);
    expect(opened).not.toHaveBeenCalled();

    delete window.webkit;
    await expect(backend.openUrl('https://example.org')).resolves.toBeUndefined();
    expect(opened).toHaveBeenCalledWith('https://example.org', '_blank');
    opened.mockRestore();
  });

  it("hands the backend's refusal of a link to the caller, without a new window", async () => {
    const opened = vi.spyOn(window, 'open').mockImplementation(() => null);
    failures = new Set(['plugin:opener|open_url', 'open_external_url']);
    await expect(backend.openUrl('file:///tmp/run.sh')).rejects.toBe('open_external_url failed');
    expect(opened).not.toHaveBeenCalled();
    opened.mockRestore();
  });
});
