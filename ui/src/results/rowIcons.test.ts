import { describe, expect, it } from 'vitest';
import { hostServesRowIcons, rowIconUrl } from './rowIcons';

describe('row images', () => {
  it('are served only by the host whose page comes from the zoralt: scheme', () => {
    expect(hostServesRowIcons('zoralt:')).toBe(true);
    expect(hostServesRowIcons('https:')).toBe(false);
  });

  it.each([
    ['/usr/share/applications/org.example.Calc.desktop', 'Application', 'application'],
    ['/home/u/Desktop/notes.desktop', 'File', 'file'],
    ['/home/u/setup.exe', 'Application', 'file'],
    ['/home/u/My Docs', 'Folder', 'folder'],
    ['/home/u/a&b#c?d=%20e+f.txt', 'Document', 'file'],
  ])('ask for %s (%s) as %s, the path unchanged on the way', (path, category, kind) => {
    const url = new URL(rowIconUrl({ path, category }, true)!);
    expect(url.protocol).toBe('zoralt:');
    expect(url.host).toBe('icon');
    expect(url.pathname).toBe(`/${kind}`);
    expect(url.searchParams.get('path')).toBe(path);
  });

  it.each([
    ['a host without images', '/home/u/report.txt', false],
    ['a path that is not absolute', 'C:\\Users\\u\\report.txt', true],
  ])('are not asked for with %s', (_, path, servesIcons) => {
    expect(rowIconUrl({ path, category: 'Document' }, servesIcons)).toBeUndefined();
  });
});
