import { describe, expect, it } from 'vitest';
import type { ResultItem } from '../results/resultItem';
import { assembleResults } from './assemble';

const item = (id: string, category: string): ResultItem => ({ id, title: id, category, icon: '•', action: () => {} });

const images = [item('img-save-native', 'Image'), item('img-save-pdf', 'Image'), item('img-copy-base64', 'Image')];
const instant = [
  item('calc-result', 'Calculation'),
  item('power-lock', 'Power'),
  item('open-url', 'Quick Action'),
  item('action-snippets', 'Snippet'),
  item('action-search-google', 'Web Search'),
  item('action-settings', 'System'),
  item('action-clipboard', 'Clipboard'),
];
const processes = [item('proc-1', 'Process')];
const files = [item('file-/a', 'Document')];

const ids = (list: ResultItem[]) => list.map((entry) => entry.id);

describe('assembleResults', () => {
  it('puts answers before the backend results and the always-offered actions after them', () => {
    const list = assembleResults({ query: 'x', imageActions: [], instantActions: instant, processItems: processes, fileItems: files });
    expect(ids(list)).toEqual([
      'calc-result',
      'power-lock',
      'action-snippets',
      'proc-1',
      'file-/a',
      'open-url',
      'action-search-google',
      'action-settings',
      'action-clipboard',
    ]);
  });

  it.each([
    ['', ['img-save-native', 'img-save-pdf', 'img-copy-base64']],
    ['  ', ['img-save-native', 'img-save-pdf', 'img-copy-base64']],
    [' PDF ', ['img-save-native', 'img-save-pdf', 'img-copy-base64', 'calc-result', 'file-/a']],
    ['screenshot', ['img-save-native', 'img-save-pdf', 'img-copy-base64', 'calc-result', 'file-/a']],
    ['report', ['calc-result', 'file-/a']],
  ])('with an image held, the query %j gives %j', (query, expected) => {
    const list = assembleResults({
      query,
      imageActions: images,
      instantActions: [item('calc-result', 'Calculation')],
      processItems: [],
      fileItems: files,
    });
    expect(ids(list)).toEqual(expected);
  });
});
