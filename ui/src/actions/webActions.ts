// Addresses handed to the default browser: a typed web address, and the two web searches.
import { backend } from '../backend';
import { encodeUrlComponent } from '../converters';
import type { ResultItem } from '../results/resultItem';

// The whole query, from an http(s) scheme or "www." on, with at least one character after it and
// no whitespace. Nothing but http and https is ever opened: a typed "javascript:" or "file:" is
// not an address here.
const webAddressPattern = /^(?:(https?:\/\/)|www\.)\S+$/i;

/** The address a query names, with "https://" put in front of a bare "www.", or undefined. */
export function webAddress(query: string): string | undefined {
  const match = webAddressPattern.exec(query);
  if (!match) return undefined;
  return match[1] ? query : `https://${query}`;
}

export function openAddressActions(query: string): ResultItem[] {
  const address = webAddress(query);
  if (address === undefined) return [];
  return [
    {
      id: 'open-url',
      title: `Open ${address}`,
      subtitle: 'Launch URL in default web browser',
      category: 'Quick Action',
      icon: '🌐',
      action: () => backend.openUrl(address),
    },
  ];
}

// encodeUrlComponent rather than encodeURIComponent: a lone surrogate pasted into the field would
// make the latter throw while the list is being built.
export const youtubeSearchUrl = (words: string): string =>
  `https://www.youtube.com/results?search_query=${encodeUrlComponent(words)}`;

export const googleSearchUrl = (words: string): string =>
  `https://www.google.com/search?q=${encodeUrlComponent(words)}`;
