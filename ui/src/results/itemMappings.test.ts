import { describe, expect, it, vi } from 'vitest';
import { fileItem, processIcon, processItem } from './itemMappings';

describe('processIcon', () => {
  it.each([
    ['Code.exe', '💻'],
    ['firefox-esr', '🌐'],
    ['Telegram', '💬'],
    ['vlc', '🎵'],
    ['gnome-terminal-server', '📟'],
    ['cargo', '⚡'],
    ['rustc', '⚡'],
    ['gopls', '🛠️'],
    ['git-remote-https', '🐙'],
    // the first row that matches wins: "vscode-git" holds "code" before "git"
    ['vscode-git', '💻'],
    ['systemd', '⚙️'],
  ])('%s gets %s', (name, icon) => {
    expect(processIcon(name)).toBe(icon);
  });
});

describe('item mappings', () => {
  it('maps a file record to a row that opens and reveals it', async () => {
    const ops = { openPath: vi.fn(async () => null), showPathInFolder: vi.fn(async () => null) };
    const item = fileItem(
      { id: 'x', name: 'report.pdf', path: '/home/u/report.pdf', category: 'Document', icon: '📄', size_str: '1.2 MB' },
      ops,
      true,
    );
    expect(item).toMatchObject({
      id: 'file-/home/u/report.pdf',
      iconUrl: 'zoralt://icon/file?path=%2Fhome%2Fu%2Freport.pdf',
      title: 'report.pdf',
      subtitle: '/home/u/report.pdf',
      category: 'Document',
      sizeStr: '1.2 MB',
      secondaryActionTitle: '📂 Reveal',
    });
    await item.action();
    await item.secondaryAction?.();
    expect(ops.openPath).toHaveBeenCalledWith('/home/u/report.pdf');
    expect(ops.showPathInFolder).toHaveBeenCalledWith('/home/u/report.pdf');
  });

  it('maps a process record; a kill refreshes the list, a refused one too and then fails with the reason', async () => {
    const ops = {
      killProcess: vi.fn(async () => null),
      killProcessesByName: vi.fn(async () => {
        throw 'Operation not permitted';
      }),
      refresh: vi.fn(async () => {}),
    };
    const item = processItem({ pid: 42, name: 'node', memory_mb: 12, memory_str: '12.0 MB' }, ops);
    expect(item).toMatchObject({
      id: 'proc-42',
      subtitle: 'PID: 42 • RAM: 12.0 MB',
      category: 'Process',
      icon: '⚡',
      sizeStr: '12.0 MB',
      secondaryActionTitle: '💀 Kill All',
    });
    await item.action();
    expect(ops.killProcess).toHaveBeenCalledWith(42);
    expect(ops.refresh).toHaveBeenCalledTimes(1);

    // Refreshed by the time the refusal reaches the page, so the message sits over the true list.
    await expect(item.secondaryAction?.()).rejects.toBe('Operation not permitted');
    expect(ops.killProcessesByName).toHaveBeenCalledWith('node');
    expect(ops.refresh).toHaveBeenCalledTimes(2);
  });
});
