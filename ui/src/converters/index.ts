// The value converters behind the instant actions: pure functions of the query text.
export { calculate, formatCalcResult } from './calculator';
export { type Color, parseColor } from './color';
export { type Instant, parseTimestamp } from './timestamp';
export { formatRelativeTime } from './relativeTime';
export { generateUuid } from './uuid';
export { prettifyJson } from './json';
export { type CaseForms, convertCases } from './cases';
export { decodeBase64, encodeBase64 } from './base64';
export { decodeUrlComponent, encodeUrlComponent } from './url';
export { type Counts, countWordsAndChars } from './counts';
export { generateLoremIpsum } from './lorem';
