// The "case" action: one text in the six letter-case styles programmers name things in.

export interface CaseForms {
  uppercase: string;
  lowercase: string;
  camelCase: string;
  snakeCase: string;
  kebabCase: string;
  titleCase: string;
}

/** The words of an identifier or phrase: camel humps, "_", "-" and "." all separate words. */
function splitWords(text: string): string[] {
  return text
    .trim()
    .replace(/([a-z])([A-Z])/g, '$1 $2')
    .replace(/[_.-]+/g, ' ')
    .split(/\s+/)
    .filter((word) => word !== '');
}

// The first character is a code point, so a letter outside the basic plane is capitalised whole.
function capitalize(word: string): string {
  const first = String.fromCodePoint(word.codePointAt(0) as number);
  return first.toUpperCase() + word.slice(first.length).toLowerCase();
}

export function convertCases(text: string): CaseForms {
  const words = splitWords(text);
  const lower = words.map((word) => word.toLowerCase());
  return {
    uppercase: text.toUpperCase(),
    lowercase: text.toLowerCase(),
    camelCase: words.map((word, index) => (index === 0 ? word.toLowerCase() : capitalize(word))).join(''),
    snakeCase: lower.join('_'),
    kebabCase: lower.join('-'),
    titleCase: words.map(capitalize).join(' '),
  };
}
