// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke, listen, openUrl } from './bridge';

interface Posted {
  id: number;
  cmd: string;
  args: string;
}

let posted: Posted[];
let answer: (message: Posted) => unknown;

beforeEach(() => {
  posted = [];
  answer = () => ({ ok: true, value: null });
  window.webkit = {
    messageHandlers: {
      zoralt: {
        postMessage: vi.fn(async (message: unknown) => {
          posted.push(message as Posted);
          return answer(message as Posted);
        }),
      },
    },
  };
});

afterEach(() => {
  delete window.webkit;
});

describe('invoke', () => {
  it('sends the arguments as JSON text and resolves with the value', async () => {
    answer = () => ({ ok: true, value: [{ name: 'a' }] });
    await expect(invoke('search_computer', { query: 'ré"port' })).resolves.toEqual([{ name: 'a' }]);
    expect(posted).toHaveLength(1);
    expect(posted[0].cmd).toBe('search_computer');
    expect(typeof posted[0].args).toBe('string');
    expect(JSON.parse(posted[0].args)).toEqual({ query: 'ré"port' });
  });

  it('rejects with the error text of a failed command', async () => {
    answer = () => ({ ok: false, value: 'Command nope not found' });
    await expect(invoke('nope')).rejects.toBe('Command nope not found');
  });

  it('rejects when the reply is malformed or the bridge is missing', async () => {
    answer = () => undefined;
    await expect(invoke('get_config')).rejects.toThrow(/Malformed reply/);
    delete window.webkit;
    await expect(invoke('get_config')).rejects.toThrow(/not available/);
  });

  it('gives every request its own id', async () => {
    await Promise.all([invoke('a'), invoke('b'), invoke('c')]);
    expect(new Set(posted.map((message) => message.id)).size).toBe(3);
  });
});

describe('events', () => {
  it('routes deliveries to the subscription the native side names, until unlistened', async () => {
    let nextEventId = 40;
    answer = (message) => ({ ok: true, value: message.cmd === 'plugin:event|listen' ? nextEventId++ : null });
    const first = vi.fn();
    const second = vi.fn();
    const unlistenFirst = await listen('spotlight-opened', first);
    await listen('spotlight-opened', second);

    const firstHandler = JSON.parse(posted[0].args).handler as number;
    expect(JSON.parse(posted[0].args)).toEqual({ event: 'spotlight-opened', target: { kind: 'Any' }, handler: firstHandler });
    window.__zoraltEvent?.(firstHandler, { event: 'spotlight-opened', id: 40, payload: null });
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).not.toHaveBeenCalled();

    await unlistenFirst();
    expect(posted.at(-1)?.cmd).toBe('plugin:event|unlisten');
    expect(JSON.parse(posted.at(-1)!.args)).toEqual({ event: 'spotlight-opened', eventId: 40 });
    window.__zoraltEvent?.(firstHandler, { event: 'spotlight-opened', id: 40, payload: null });
    expect(first).toHaveBeenCalledTimes(1);
  });

  it('forgets the callback when the subscription is refused', async () => {
    answer = () => ({ ok: false, value: 'Command plugin:event|listen not allowed by ACL' });
    const callback = vi.fn();
    await expect(listen('spotlight-opened', callback)).rejects.toMatch(/not allowed/);
    const handler = JSON.parse(posted[0].args).handler as number;
    window.__zoraltEvent?.(handler, { event: 'spotlight-opened', id: 1, payload: null });
    expect(callback).not.toHaveBeenCalled();
  });
});

it('opens links through the shell operation', async () => {
  await openUrl('https://example.org/?q=a b');
  expect(posted[0].cmd).toBe('plugin:opener|open_url');
  expect(JSON.parse(posted[0].args)).toEqual({ url: 'https://example.org/?q=a b' });
});
