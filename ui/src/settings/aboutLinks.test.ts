import { describe, expect, it } from 'vitest';
import { aboutInfo } from './aboutLinks';

describe('the about box of a build', () => {
  it('leaves out the publisher line and both links when nothing is configured', () => {
    expect(aboutInfo({})).toEqual({ publisher: null, links: [] });
    expect(aboutInfo({ VITE_PUBLISHER_NAME: '  ', VITE_PUBLISHER_URL: '', VITE_PRODUCT_URL: ' ' })).toEqual({ publisher: null, links: [] });
  });

  it('shows what is configured, each link on its own', () => {
    expect(aboutInfo({ VITE_PUBLISHER_NAME: ' Kelvane ', VITE_PRODUCT_URL: 'https://kelvane.example/zoralt' })).toEqual({
      publisher: 'Kelvane',
      links: [{ label: '🛡️ Privacy Policy ↗', url: 'https://kelvane.example/zoralt' }],
    });
    expect(aboutInfo({ VITE_PUBLISHER_URL: 'http://kelvane.example' }).links).toEqual([
      { label: '🏢 About Us ↗', url: 'http://kelvane.example/' },
    ]);
  });

  it.each(['javascript:alert(1)', 'file:///etc/passwd', 'data:text/html,<b>x</b>', 'ftp://kelvane.example', '/about', 'kelvane.example', 'not a url'])(
    'never offers %j as a link',
    (address) => {
      expect(aboutInfo({ VITE_PUBLISHER_URL: address, VITE_PRODUCT_URL: address }).links).toEqual([]);
    },
  );
});
