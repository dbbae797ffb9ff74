// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke, listen, openUrl, type BackendEvent } from './bridge';

interface Posted {
  id: number;
  cmd: string;
  args: string;
}

type MessageListener = (event: { data: unknown }) => void;

/**
 * WebView2's `window.chrome.webview` as the page sees it. What the page posts is kept as the host
 * would read it (through JSON); `answer`, when set, makes it reply to each request on its own.
 */
class FakeWebView {
  readonly sent: Posted[] = [];
  readonly listeners: MessageListener[] = [];
  answer?: (message: Posted) => unknown;

  addEventListener(type: string, listener: MessageListener): void {
    if (type === 'message') this.listeners.push(listener);
  }

  postMessage(message: unknown): void {
    const received = JSON.parse(JSON.stringify(message)) as Posted;
    this.sent.push(received);
    const answer = this.answer;
    if (answer) queueMicrotask(() => this.deliver({ ...(answer(received) as object), id: received.id }));
  }

  /** A message from the host, as PostWebMessageAsJson hands it to the page. */
  deliver(data: unknown): void {
    for (const listener of this.listeners) listener({ data });
  }
}

let posted: Posted[];
let answer: (message: Posted) => unknown;
let webview: FakeWebView;

function installWebKit(): void {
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
}

function installWebView(): void {
  webview = new FakeWebView();
  webview.answer = (message) => answer(message);
  window.chrome = { webview };
}

beforeEach(() => {
  posted = [];
  answer = () => ({ ok: true, value: null });
});

afterEach(() => {
  delete window.webkit;
  delete window.chrome;
});

// What callers see must not depend on the web view that carries it.
describe.each([
  {
    transport: 'WebKit',
    install: installWebKit,
    sent: () => posted,
    deliver: (handler: number, event: BackendEvent) => window.__zoraltEvent?.(handler, event),
  },
  {
    transport: 'WebView2',
    install: installWebView,
    sent: () => webview.sent,
    deliver: (handler: number, event: BackendEvent) => webview.deliver({ handler, event }),
  },
])('over $transport', ({ install, sent, deliver }) => {
  beforeEach(install);

  describe('invoke', () => {
    it('sends the arguments as JSON text and resolves with the value', async () => {
      answer = () => ({ ok: true, value: [{ name: 'a' }] });
      await expect(invoke('search_computer', { query: 'ré"port' })).resolves.toEqual([{ name: 'a' }]);
      expect(sent()).toHaveLength(1);
      expect(sent()[0].cmd).toBe('search_computer');
      expect(typeof sent()[0].args).toBe('string');
      expect(JSON.parse(sent()[0].args)).toEqual({ query: 'ré"port' });
    });

    it('rejects with the error text of a failed command', async () => {
      answer = () => ({ ok: false, value: 'Command nope not found' });
      await expect(invoke('nope')).rejects.toBe('Command nope not found');
    });

    it('rejects when the reply is malformed or the bridge is missing', async () => {
      answer = () => undefined;
      await expect(invoke('get_config')).rejects.toThrow('Malformed reply to get_config');
      answer = () => ({ ok: 'yes', value: 1 });
      await expect(invoke('get_config')).rejects.toThrow('Malformed reply to get_config');
      delete window.webkit;
      delete window.chrome;
      await expect(invoke('get_config')).rejects.toThrow('The launcher bridge is not available');
    });

    it('gives every request its own id', async () => {
      await Promise.all([invoke('a'), invoke('b'), invoke('c')]);
      expect(new Set(sent().map((message) => message.id)).size).toBe(3);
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

      const firstHandler = JSON.parse(sent()[0].args).handler as number;
      expect(JSON.parse(sent()[0].args)).toEqual({ event: 'spotlight-opened', target: { kind: 'Any' }, handler: firstHandler });
      const delivery = { event: 'spotlight-opened', id: 40, payload: { query: 'x' } };
      deliver(firstHandler, delivery);
      expect(first).toHaveBeenCalledTimes(1);
      expect(first).toHaveBeenCalledWith(delivery);
      expect(second).not.toHaveBeenCalled();

      await unlistenFirst();
      expect(sent().at(-1)?.cmd).toBe('plugin:event|unlisten');
      expect(JSON.parse(sent().at(-1)!.args)).toEqual({ event: 'spotlight-opened', eventId: 40 });
      deliver(firstHandler, delivery);
      expect(first).toHaveBeenCalledTimes(1);
    });

    it('forgets the callback when the subscription is refused', async () => {
      answer = () => ({ ok: false, value: 'Command plugin:event|listen not allowed by ACL' });
      const callback = vi.fn();
      await expect(listen('spotlight-opened', callback)).rejects.toMatch(/not allowed/);
      const handler = JSON.parse(sent()[0].args).handler as number;
      deliver(handler, { event: 'spotlight-opened', id: 1, payload: null });
      expect(callback).not.toHaveBeenCalled();
    });
  });

  it('opens links through the shell operation', async () => {
    await openUrl('https://example.org/?q=a b');
    expect(sent()[0].cmd).toBe('plugin:opener|open_url');
    expect(JSON.parse(sent()[0].args)).toEqual({ url: 'https://example.org/?q=a b' });
  });
});

describe('over WebView2, where replies are matched to requests by id', () => {
  beforeEach(() => {
    installWebView();
    webview.answer = undefined; // each test replies by hand
  });

  const idOf = (cmd: string) => webview.sent.find((message) => message.cmd === cmd)!.id;

  it('settles each request with its own reply, whatever order the replies come in', async () => {
    const a = invoke('a');
    const b = invoke('b');
    const c = invoke('c');
    webview.deliver({ id: idOf('c'), ok: true, value: 'for c' });
    webview.deliver({ id: idOf('a'), ok: true, value: 'for a' });
    webview.deliver({ id: idOf('b'), ok: false, value: 'b failed' });
    await expect(a).resolves.toBe('for a');
    await expect(b).rejects.toBe('b failed');
    await expect(c).resolves.toBe('for c');
  });

  it('ignores stray, duplicate and foreign messages, and still takes the real ones after them', async () => {
    const callback = vi.fn();
    const subscribed = listen('spotlight-opened', callback);
    webview.deliver({ id: idOf('plugin:event|listen'), ok: true, value: 7 });
    await subscribed;
    const handler = JSON.parse(webview.sent[0].args).handler as number;
    const a = invoke('a');
    const b = invoke('b');
    const stray = [
      null,
      'a string',
      42,
      [idOf('b'), true],
      { ok: true, value: 'no id' },
      { id: String(idOf('b')), ok: true, value: 'id as text' },
      { id: idOf('b') + 1000, ok: true, value: 'nobody waits' },
      { handler: String(handler), event: { event: 'spotlight-opened', id: 7, payload: 'handler as text' } },
      { handler, event: null },
      { handler, event: 'spotlight-opened' },
    ];
    for (const message of stray) expect(() => webview.deliver(message)).not.toThrow();
    webview.deliver({ id: idOf('a'), ok: true, value: 'for a' });
    webview.deliver({ id: idOf('a'), ok: true, value: 'for a, again' });
    webview.deliver({ id: idOf('a') });
    webview.deliver({ id: idOf('b'), ok: true, value: 'for b' });
    const delivery = { event: 'spotlight-opened', id: 7, payload: 'real' };
    webview.deliver({ handler, event: delivery });

    await expect(a).resolves.toBe('for a');
    await expect(b).resolves.toBe('for b');
    expect(callback.mock.calls).toEqual([[delivery]]);
  });

  it('listens once, so each event reaches its callback once however many requests went before', async () => {
    const callback = vi.fn();
    const subscribed = listen('spotlight-opened', callback);
    webview.deliver({ id: idOf('plugin:event|listen'), ok: true, value: 7 });
    await subscribed;
    const pending = [invoke('a'), invoke('b')];
    webview.deliver({ id: idOf('a'), ok: true, value: null });
    webview.deliver({ id: idOf('b'), ok: true, value: null });
    await Promise.all(pending);

    const handler = JSON.parse(webview.sent[0].args).handler as number;
    webview.deliver({ handler, event: { event: 'spotlight-opened', id: 7, payload: null } });
    expect(webview.listeners).toHaveLength(1);
    expect(callback).toHaveBeenCalledTimes(1);
  });

  it('fails a request the web view refused to send', async () => {
    webview.postMessage = () => {
      throw new Error('The page is closing');
    };
    await expect(invoke('get_config')).rejects.toThrow('The page is closing');
  });
});

describe('choosing the transport', () => {
  it.each([
    { present: 'both web views', webkit: installWebKit, expected: 'WebKit', sent: { WebKit: 1, WebView2: 0 } },
    {
      present: "WebKit without the launcher's handler, and WebView2",
      webkit: () => {
        window.webkit = { messageHandlers: {} };
      },
      expected: 'WebView2',
      sent: { WebKit: 0, WebView2: 1 },
    },
  ])('with $present, goes through $expected', async ({ webkit, sent }) => {
    webkit();
    installWebView();
    answer = () => ({ ok: true, value: 'answered' });
    await expect(invoke('get_config')).resolves.toBe('answered');
    expect({ WebKit: posted.length, WebView2: webview.sent.length }).toEqual(sent);
  });

  it('reports the missing bridge when the page has a chrome object but no web view', async () => {
    window.chrome = {};
    await expect(invoke('get_config')).rejects.toThrow('The launcher bridge is not available');
  });
});
