// Text tools for developers, each started by a keyword at the front of the query ("case …",
// "b64 …"). The keyword is matched in any letter case; the text after it keeps its own.
import {
  convertCases,
  countWordsAndChars,
  decodeBase64,
  decodeUrlComponent,
  encodeBase64,
  encodeUrlComponent,
  generateLoremIpsum,
  generateUuid,
  prettifyJson,
} from '../converters';
import type { ResultItem } from '../results/resultItem';
import { copying } from './copying';

const toCopy = '(Click or Enter to copy)';

function developer(id: string, title: string, subtitle: string, icon: string, value: string): ResultItem {
  return { id, title, subtitle, category: 'Developer', icon, action: copying(value) };
}

/** The query after a keyword, or undefined when `q` (the query lower-cased) does not start with it. */
function after(query: string, q: string, keyword: string): string | undefined {
  return q.startsWith(keyword) ? query.slice(keyword.length) : undefined;
}

/** "uuid" or "guid" alone: a fresh identifier on every rebuild of the list. */
export function uuidActions(q: string): ResultItem[] {
  if (q !== 'uuid' && q !== 'guid') return [];
  const uuid = generateUuid();
  return [developer('dev-uuid', `UUID v4: ${uuid}`, `Random RFC 4122 UUID v4 ${toCopy}`, '🔑', uuid)];
}

/** "json …", or a query that looks like a JSON object or array by itself. */
export function jsonActions(query: string, q: string): ResultItem[] {
  const bracketed = (query.startsWith('{') && query.endsWith('}')) || (query.startsWith('[') && query.endsWith(']'));
  const text = after(query, q, 'json ') ?? (bracketed ? query : undefined);
  const formatted = text === undefined ? undefined : prettifyJson(text);
  if (formatted === undefined) return [];
  return [
    developer(
      'dev-json-prettify',
      'Prettify JSON',
      `Formatted JSON (${formatted.length} chars) — Click or Enter to copy`,
      '🪄',
      formatted,
    ),
  ];
}

export function caseActions(query: string, q: string): ResultItem[] {
  const text = after(query, q, 'case ')?.trim();
  if (!text) return [];
  const forms = convertCases(text);
  const rows: [id: string, label: string, value: string, description: string][] = [
    ['case-upper', 'UPPERCASE', forms.uppercase, 'All capital letters'],
    ['case-lower', 'lowercase', forms.lowercase, 'All small letters'],
    ['case-camel', 'camelCase', forms.camelCase, 'camelCase identifier'],
    ['case-snake', 'snake_case', forms.snakeCase, 'snake_case identifier'],
    ['case-kebab', 'kebab-case', forms.kebabCase, 'kebab-case identifier'],
    ['case-title', 'Title Case', forms.titleCase, 'Capitalized Word Titles'],
  ];
  return rows.map(([id, label, value, description]) =>
    developer(id, `${label}: ${value}`, `${description} ${toCopy}`, '🔤', value),
  );
}

/** "b64 …" or "base64 …": the encoding, and the decoding too when the text is Base64 of another text. */
export function base64Actions(query: string, q: string): ResultItem[] {
  if (!q.startsWith('b64 ') && !q.startsWith('base64 ')) return [];
  const text = query.replace(/^(?:b64|base64)\s+/i, '').trim();
  if (!text) return [];
  const encoded = encodeBase64(text);
  const actions = [
    developer('b64-encode', `Base64 Encoded: ${encoded}`, `Plaintext → Base64 ${toCopy}`, '🔏', encoded),
  ];
  const decoded = decodeBase64(text);
  if (decoded !== undefined && decoded !== text) {
    actions.push(
      developer('b64-decode', `Base64 Decoded: ${decoded}`, `Base64 → Plaintext ${toCopy}`, '🔓', decoded),
    );
  }
  return actions;
}

/** "url …": always the percent-encoding; the decoding too when it changes the text. */
export function urlActions(query: string, q: string): ResultItem[] {
  const text = after(query, q, 'url ')?.trim();
  if (!text) return [];
  const encoded = encodeUrlComponent(text);
  const actions = [
    developer('url-encode', `URL Encoded: ${encoded}`, `Percent-encoded URI component ${toCopy}`, '🔗', encoded),
  ];
  const decoded = decodeUrlComponent(text);
  if (decoded !== text) {
    actions.push(
      developer('url-decode', `URL Decoded: ${decoded}`, `Decoded URI component ${toCopy}`, '🔓', decoded),
    );
  }
  return actions;
}

/** "count …" or "len …". */
export function countActions(query: string, q: string): ResultItem[] {
  if (!q.startsWith('count ') && !q.startsWith('len ')) return [];
  const counts = countWordsAndChars(query.replace(/^(?:count|len)\s+/i, ''));
  return [
    developer(
      'text-counts',
      `Words: ${counts.words} • Characters: ${counts.chars}`,
      `Chars (no spaces): ${counts.charsNoSpaces} • Lines: ${counts.lines}`,
      '📊',
      `${counts.words} words, ${counts.chars} characters`,
    ),
  ];
}

/** "lorem", optionally followed by the number of paragraphs wanted. */
export function loremActions(q: string): ResultItem[] {
  const match = /^lorem\s*(\d*)/.exec(q);
  if (!match) return [];
  const text = generateLoremIpsum(match[1] === '' ? 1 : Number(match[1]));
  // The generator has only so many paragraphs and gives at least one, so the title counts what
  // the text holds rather than repeating the number typed.
  const paragraphs = text.split('\n\n').length;
  return [
    developer(
      'dev-lorem',
      `Generate Lorem Ipsum (${paragraphs} paragraph${paragraphs > 1 ? 's' : ''})`,
      `"${text.slice(0, 70)}..." — Click or Enter to copy`,
      '📝',
      text,
    ),
  ];
}
