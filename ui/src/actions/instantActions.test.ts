import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { type SnippetItem, backend } from '../backend';
import type { ResultItem } from '../results/resultItem';
import { getInstantClientActions } from './instantActions';

vi.mock('../backend', () => ({
  backend: {
    copyToClipboard: vi.fn(async () => null),
    openUrl: vi.fn(async () => undefined),
    lockScreen: vi.fn(async () => null),
    emptyRecycleBin: vi.fn(async () => null),
    sleepSystem: vi.fn(async () => null),
    restartSystem: vi.fn(async () => null),
    shutdownSystem: vi.fn(async () => null),
  },
}));

const snippets: SnippetItem[] = [
  { id: 's1', trigger: '!email', title: 'Work Email', content: 'me@example.com', created_at: 0 },
  { id: 's2', trigger: '!sig', title: 'Signature', content: 'Best regards,\nAnn', created_at: 0 },
  { id: 's3', trigger: 'addr', title: 'Home address', content: '1 Main St', created_at: 0 },
];

const page = { openSettings: vi.fn(), openClipboard: vi.fn(), openSnippets: vi.fn() };

const build = (query: string): ResultItem[] =>
  getInstantClientActions(query, snippets, page.openSettings, page.openClipboard, page.openSnippets);

const ids = (query: string): string[] => build(query).map((item) => item.id);

function find(query: string, id: string): ResultItem {
  const item = build(query).find((candidate) => candidate.id === id);
  if (!item) throw new Error(`${query}: no ${id}`);
  return item;
}

/** What running the action put on the clipboard. */
async function copied(item: ResultItem): Promise<string> {
  vi.mocked(backend.copyToClipboard).mockClear();
  await item.action();
  expect(backend.copyToClipboard).toHaveBeenCalledTimes(1);
  return vi.mocked(backend.copyToClipboard).mock.calls[0][0];
}

const searches = ['action-search-youtube', 'action-search-google'];
const colors = ['color-hex', 'color-rgb', 'color-cmyk', 'color-hsl', 'color-hsv'];
const times = ['time-local', 'time-utc', 'time-iso', 'time-epoch-sec', 'time-epoch-ms'];
const cases = ['case-upper', 'case-lower', 'case-camel', 'case-snake', 'case-kebab', 'case-title'];
const lorem12 = [
  'Lorem ipsum dolor sit amet, consectetur adipiscing elit. Sed do eiusmod tempor incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat.',
  'Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit anim id est laborum.',
].join('\n\n');

// "now" is fixed so that the relative form and the copied instants are known.
const now = Date.UTC(2026, 11, 16, 11, 0, 0, 250);
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(now);
});
afterEach(() => vi.useRealTimers());

describe('getInstantClientActions', () => {
  interface Row {
    query: string;
    ids: string[];
    titles?: Record<string, string>;
    subtitles?: Record<string, string>;
    copies?: Record<string, string>;
  }

  // The quick actions that mention the query follow every row; the two searches always do.
  it.each<Row>([
    { query: '   ', ids: ['action-snippets', ...searches, 'action-settings', 'action-clipboard'] },
    {
      query: '123',
      ids: [...colors, ...searches],
      titles: { 'color-hex': 'HEX: #112233', 'color-rgb': 'RGB: rgb(17, 34, 51)' },
      copies: { 'color-hex': '#112233', 'color-cmyk': 'cmyk(67%, 33%, 0%, 80%)' },
    },
    {
      query: 'now',
      ids: [...times, ...searches],
      subtitles: { 'time-local': 'System Local Timezone • just now (Click or Enter to copy)' },
      copies: { 'time-iso': '2026-12-16T11:00:00.250Z', 'time-epoch-ms': String(now) },
    },
    {
      query: '1700000000',
      ids: [...times, ...searches],
      titles: {
        'time-utc': 'UTC Time: Tue, 14 Nov 2023 22:13:20 GMT',
        'time-iso': 'ISO-8601: 2023-11-14T22:13:20.000Z',
      },
      copies: { 'time-epoch-sec': '1700000000', 'time-epoch-ms': '1700000000000' },
    },
    {
      query: '1700000000000',
      ids: [...times, ...searches],
      copies: { 'time-iso': '2023-11-14T22:13:20.000Z', 'time-epoch-sec': '1700000000' },
    },
    {
      query: ' 2026-12-25 ',
      ids: ['calc-result', ...times, ...searches],
      titles: { 'calc-result': '1989', 'action-search-google': 'Search Google for "2026-12-25"' },
      subtitles: { 'calc-result': 'Calculation: 2026-12-25 = 1989 (Click or Enter to copy)' },
      copies: { 'calc-result': '1989', 'time-iso': '2026-12-25T00:00:00.000Z' },
    },
    {
      query: 'json [1,2]',
      ids: ['dev-json-prettify', ...searches],
      subtitles: { 'dev-json-prettify': 'Formatted JSON (12 chars) — Click or Enter to copy' },
      copies: { 'dev-json-prettify': '[\n  1,\n  2\n]' },
    },
    {
      query: '{"b":[],"a":{}}',
      ids: ['dev-json-prettify', ...searches],
      copies: { 'dev-json-prettify': '{\n  "b": [],\n  "a": {}\n}' },
    },
    { query: 'json nope', ids: searches },
    { query: '[1,2', ids: searches },
    {
      query: 'CASE hello world',
      ids: [...cases, ...searches],
      titles: { 'case-camel': 'camelCase: helloWorld', 'case-title': 'Title Case: Hello World' },
      copies: {
        'case-upper': 'HELLO WORLD',
        'case-lower': 'hello world',
        'case-camel': 'helloWorld',
        'case-snake': 'hello_world',
        'case-kebab': 'hello-world',
        'case-title': 'Hello World',
      },
    },
    { query: 'b64 hello', ids: ['b64-encode', ...searches], copies: { 'b64-encode': 'aGVsbG8=' } },
    {
      query: 'Base64   SGk=',
      ids: ['b64-encode', 'b64-decode', ...searches],
      titles: { 'b64-encode': 'Base64 Encoded: U0drPQ==', 'b64-decode': 'Base64 Decoded: Hi' },
      copies: { 'b64-decode': 'Hi' },
    },
    { query: 'url a b', ids: ['url-encode', ...searches], titles: { 'url-encode': 'URL Encoded: a%20b' } },
    {
      query: 'url a%20B',
      ids: ['url-encode', 'url-decode', ...searches],
      copies: { 'url-encode': 'a%2520B', 'url-decode': 'a B' },
    },
    {
      query: 'count a b c',
      ids: ['text-counts', ...searches],
      titles: { 'text-counts': 'Words: 3 • Characters: 5' },
      subtitles: { 'text-counts': 'Chars (no spaces): 3 • Lines: 1' },
      copies: { 'text-counts': '3 words, 5 characters' },
    },
    { query: 'LEN  ab', ids: ['text-counts', ...searches], copies: { 'text-counts': '1 words, 2 characters' } },
    {
      query: 'lorem 2',
      ids: ['dev-lorem', ...searches],
      titles: { 'dev-lorem': 'Generate Lorem Ipsum (2 paragraphs)' },
      subtitles: {
        'dev-lorem':
          '"Lorem ipsum dolor sit amet, consectetur adipiscing elit. Sed do eiusmo..." — Click or Enter to copy',
      },
      copies: { 'dev-lorem': lorem12 },
    },
    {
      query: '!',
      ids: ['snippet-s1', 'snippet-s2', ...searches],
      titles: { 'snippet-s1': 'Work Email (!email)' },
      subtitles: { 'snippet-s2': 'Snippet: "Best regards,\nAnn"' },
      copies: { 'snippet-s2': 'Best regards,\nAnn' },
    },
    // by trigger prefix or by title; one letter that is not "!" is too short
    { query: 'AD', ids: ['snippet-s3', ...searches] },
    { query: 'email', ids: ['snippet-s1', ...searches] },
    { query: '!sig', ids: ['snippet-s2', ...searches] },
    { query: 'lock', ids: ['power-lock', ...searches] },
    { query: 'turn off', ids: ['power-shutdown', ...searches] },
    {
      query: 'www.example.com/a',
      ids: ['open-url', ...searches],
      titles: { 'open-url': 'Open https://www.example.com/a' },
    },
    {
      query: 'HTTP://Example.com/P?q=1',
      ids: ['open-url', ...searches],
      titles: { 'open-url': 'Open HTTP://Example.com/P?q=1' },
    },
    { query: 'kill x', ids: searches },
    // the quick-action filter: title, subtitle or category
    {
      query: 'c',
      ids: [
        ...['power-lock', 'power-empty-bin', 'power-sleep', 'power-restart', 'power-shutdown'],
        ...['action-snippets', ...searches, 'action-settings', 'action-clipboard'],
      ],
    },
    { query: 'clip', ids: [...searches, 'action-clipboard'] },
    { query: 'web search', ids: searches },
    { query: 'hotkey', ids: [...searches, 'action-settings'] },
  ])('$query', async ({ query, ids: expected, titles = {}, subtitles = {}, copies = {} }) => {
    const items = build(query);
    expect(items.map((item) => item.id)).toEqual(expected);
    const byId = new Map(items.map((item) => [item.id, item]));
    for (const [id, title] of Object.entries(titles)) expect(byId.get(id)?.title).toBe(title);
    for (const [id, subtitle] of Object.entries(subtitles)) expect(byId.get(id)?.subtitle).toBe(subtitle);
    for (const [id, value] of Object.entries(copies)) expect(await copied(byId.get(id) as ResultItem)).toBe(value);
  });

  it('gives every colour action the swatch of the colour', () => {
    expect(build('coral').filter((item) => item.category === 'Color').map((item) => item.colorHex)).toEqual(
      Array(5).fill('#FF7F50'),
    );
  });

  it('copies the instant the list was built at, however long the row is shown', async () => {
    const item = find('now', 'time-epoch-ms');
    vi.setSystemTime(now + 60_000);
    expect(await copied(item)).toBe(String(now));
  });

  it('makes a new UUID on every rebuild and copies the one shown', async () => {
    const first = find('uuid', 'dev-uuid');
    const second = find('GUID', 'dev-uuid');
    const value = await copied(first);
    expect(first.title).toBe(`UUID v4: ${value}`);
    expect(value).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(second.title).not.toBe(first.title);
    expect(ids('uuid now')).not.toContain('dev-uuid');
  });

  // The generator gives at least one paragraph and has three; the title counts what is copied.
  it.each([
    ['lorem', 'Generate Lorem Ipsum (1 paragraph)'],
    ['lorem 0', 'Generate Lorem Ipsum (1 paragraph)'],
    ['Lorem3', 'Generate Lorem Ipsum (3 paragraphs)'],
    ['lorem 007', 'Generate Lorem Ipsum (3 paragraphs)'],
    ['lorem 99999999999999999999999', 'Generate Lorem Ipsum (3 paragraphs)'],
    ['loremipsum 2', 'Generate Lorem Ipsum (1 paragraph)'],
  ])('%s is titled by the paragraphs it copies', async (query, title) => {
    const item = find(query, 'dev-lorem');
    expect(item.title).toBe(title);
    const paragraphs = (await copied(item)).split('\n\n').length;
    expect(item.title).toContain(`(${paragraphs} paragraph`);
  });

  it.each([
    ['re', ['power-lock', 'power-empty-bin', 'power-restart']],
    ['trash', ['power-empty-bin']],
    ['please reboot', ['power-restart']],
    ['shutdown', ['power-shutdown']],
    ['sleep pc', ['power-sleep']],
  ])('power actions for %s', (query, expected) => {
    expect(build(query).filter((item) => item.category === 'Power').map((item) => item.id)).toEqual(expected);
  });

  it('runs each power action through its own command and passes its failure on', async () => {
    const commands = {
      'power-lock': backend.lockScreen,
      'power-empty-bin': backend.emptyRecycleBin,
      'power-sleep': backend.sleepSystem,
      'power-restart': backend.restartSystem,
      'power-shutdown': backend.shutdownSystem,
    };
    for (const item of build('c').filter((candidate) => candidate.category === 'Power')) {
      const command = vi.mocked(commands[item.id as keyof typeof commands]);
      command.mockClear();
      await item.action();
      expect(command).toHaveBeenCalledTimes(1);
    }
    vi.mocked(backend.lockScreen).mockRejectedValueOnce('Failed to lock the screen');
    await expect(find('lock', 'power-lock').action()).rejects.toBe('Failed to lock the screen');
  });

  it('fails a copy action when the copy fails, so the window stays open', async () => {
    vi.mocked(backend.copyToClipboard).mockRejectedValueOnce('clipboard busy');
    await expect(find('1+1', 'calc-result').action()).rejects.toBe('clipboard busy');
  });

  it.each([
    ['www.example.com', 'https://www.example.com'],
    ['WWW.Example.com', 'https://WWW.Example.com'],
    ['HTTPS://Example.com/A', 'HTTPS://Example.com/A'],
    ['http://localhost:8080', 'http://localhost:8080'],
  ])('opens %s as %s', async (query, address) => {
    vi.mocked(backend.openUrl).mockClear();
    await find(query, 'open-url').action();
    expect(backend.openUrl).toHaveBeenCalledWith(address);
  });

  // Only http and https are ever opened, and only a whole query without blanks.
  it.each([
    'javascript:alert(1)',
    'JavaScript://www.x.com',
    'file:///etc/passwd',
    'ftp://x',
    'https://',
    'www.',
    'https://a b',
    'see www.x.com',
  ])('does not offer to open %s', (query) => {
    expect(ids(query)).not.toContain('open-url');
  });

  it('searches the web for the typed words, or for trending ones without a query', async () => {
    const opened = async (query: string, id: string): Promise<unknown> => {
      vi.mocked(backend.openUrl).mockClear();
      await find(query, id).action();
      return vi.mocked(backend.openUrl).mock.calls[0][0];
    };
    expect(await opened('', 'action-search-youtube')).toBe(
      'https://www.youtube.com/results?search_query=trending%20music',
    );
    expect(await opened('', 'action-search-google')).toBe('https://www.google.com/search?q=trending%20news');
    expect(await opened(' R&B  mix? ', 'action-search-youtube')).toBe(
      'https://www.youtube.com/results?search_query=R%26B%20%20mix%3F',
    );
    expect(await opened('café #1', 'action-search-google')).toBe('https://www.google.com/search?q=caf%C3%A9%20%231');
    expect(find('R&B', 'action-search-youtube').title).toBe('Search YouTube for "R&B"');
  });

  it('builds the list even when a lone surrogate was pasted in', () => {
    expect(ids('a\ud800')).toEqual(searches);
  });

  it('hands the view-changing quick actions to the page', () => {
    const items = build('');
    expect(items.map((item) => item.title)).toEqual([
      'Snippet Manager',
      'Search YouTube',
      'Search Google',
      'Configure Global Shortcut',
      'Clipboard History',
    ]);
    for (const [id, operation] of [
      ['action-snippets', page.openSnippets],
      ['action-settings', page.openSettings],
      ['action-clipboard', page.openClipboard],
    ] as const) {
      operation.mockClear();
      items.find((item) => item.id === id)?.action();
      expect(operation).toHaveBeenCalledTimes(1);
    }
  });
});
