import { afterEach, describe, expect, it, vi } from 'vitest';
import { generateUuid } from './uuid';

describe('generateUuid', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('lays out the random bytes with the version and variant bits set', () => {
    vi.spyOn(crypto, 'getRandomValues').mockImplementation(<T extends ArrayBufferView | null>(array: T): T => {
      (array as unknown as Uint8Array).fill(0xff);
      return array;
    });
    expect(generateUuid()).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
  });

  it('gives a new well-formed identifier on every call', () => {
    const seen = new Set<string>();
    for (let i = 0; i < 200; i++) {
      const uuid = generateUuid();
      expect(uuid).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
      seen.add(uuid);
    }
    expect(seen.size).toBe(200);
  });
});
