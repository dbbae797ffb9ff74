// The page's side of the command bridge. It speaks to whichever web view hosts it, chosen at each
// call: WebKit's message handler when the page has one, else WebView2's `window.chrome.webview`.
//
// WebKit (WebKitGTK):
//   request  window.webkit.messageHandlers.zoralt.postMessage({id, cmd, args}); the returned
//            promise settles with the reply {"ok": bool, "value": …}.
//   event    the native side runs window.__zoraltEvent(handler, {"event": name, "id": eventId,
//            "payload": …}).
//
// WebView2 (messages as JSON values, both ways):
//   page → host  window.chrome.webview.postMessage({id, cmd, args}), the same envelope as WebKit's:
//                `id` a positive integer, unique per page load; `cmd` the command's name; `args`
//                the arguments as JSON text (a string, not an object). The host reads it with
//                get_WebMessageAsJson.
//   host → page  PostWebMessageAsJson with one of:
//     a reply    {"id": <the request's id>, "ok": bool, "value": …}, exactly one per request, in the
//                order the requests arrived. `ok` false makes `value` the error the call rejects
//                with.
//     an event   {"handler": <the subscription's callback id>, "event": {"event": name,
//                "id": eventId, "payload": …}}, handed to the same callbacks as __zoraltEvent.
//   A message whose `id` names a request still waiting is that request's reply: without a boolean
//   `ok` it fails the request with "Malformed reply to <cmd>". A message with a numeric `handler`
//   and an `event` object is an event. Anything else (an id nobody waits for, a second reply to
//   one, a string) is ignored. The page listens for messages from its first request on.

/** What the native side answers to every request. */
interface BridgeReply {
  ok: boolean;
  value: unknown;
}

/** The envelope of every request, on both transports. */
interface BridgeRequest {
  id: number;
  cmd: string;
  args: string;
}

interface MessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

/** What the bridge uses of WebView2's `window.chrome.webview`. */
interface WebView {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (event: { data: unknown }) => void): void;
}

/** One delivery of a backend event. */
export interface BackendEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => Promise<void>;

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
    chrome?: { webview?: WebView };
    __zoraltEvent?: (handler: number, event: BackendEvent) => void;
  }
}

const HANDLER_NAME = 'zoralt';

let nextRequestId = 1;
let nextCallbackId = 1;
const callbacks = new Map<number, (event: BackendEvent) => void>();

/** WebView2 requests waiting for their reply, by request id. */
const waiting = new Map<number, (reply: unknown) => void>();
/** The web view whose messages we listen to: one per page, so its listener is added once. */
let listenedWebView: WebView | undefined;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

function isReply(value: unknown): value is BridgeReply {
  return isObject(value) && typeof value.ok === 'boolean';
}

function deliverEvent(handler: number, event: BackendEvent): void {
  callbacks.get(handler)?.(event);
}

function receiveWebViewMessage(message: unknown): void {
  if (!isObject(message)) return;
  const settle = typeof message.id === 'number' ? waiting.get(message.id) : undefined;
  if (settle) {
    waiting.delete(message.id as number);
    settle(message);
  } else if (typeof message.handler === 'number' && isObject(message.event)) {
    deliverEvent(message.handler, message.event as unknown as BackendEvent);
  }
}

function sendThroughWebView(webview: WebView, request: BridgeRequest): Promise<unknown> {
  if (listenedWebView !== webview) {
    webview.addEventListener('message', (event) => receiveWebViewMessage(event.data));
    listenedWebView = webview;
  }
  return new Promise((resolve) => {
    waiting.set(request.id, resolve);
    try {
      webview.postMessage(request);
    } catch (error) {
      // Nothing was sent, so no reply will come: the request fails here instead of waiting forever.
      waiting.delete(request.id);
      throw error;
    }
  });
}

/** Sends one request through the web view's own channel; settles with the reply as received. */
function send(request: BridgeRequest): Promise<unknown> {
  const handler = window.webkit?.messageHandlers?.[HANDLER_NAME];
  if (handler) return handler.postMessage(request);
  const webview = window.chrome?.webview;
  if (webview) return sendThroughWebView(webview, request);
  throw new Error('The launcher bridge is not available');
}

/**
 * Invokes a backend command. Resolves with its JSON result; rejects with its error (a text for
 * every application command). The arguments travel as JSON text, so that the native side sees
 * exactly what JSON.stringify made of them.
 */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const id = nextRequestId++;
  const reply = await send({ id, cmd, args: JSON.stringify(args) });
  if (!isReply(reply)) throw new Error(`Malformed reply to ${cmd}`);
  if (!reply.ok) throw reply.value;
  return reply.value as T;
}

/** Subscribes to a backend event; the returned function ends the subscription. */
export async function listen<T>(event: string, callback: (event: BackendEvent<T>) => void): Promise<UnlistenFn> {
  const handler = nextCallbackId++;
  callbacks.set(handler, callback as (event: BackendEvent) => void);
  try {
    const eventId = await invoke<number>('plugin:event|listen', { event, target: { kind: 'Any' }, handler });
    return async () => {
      callbacks.delete(handler);
      await invoke<null>('plugin:event|unlisten', { event, eventId });
    };
  } catch (error) {
    callbacks.delete(handler);
    throw error;
  }
}

/** Opens an address with the system's default handler. */
export async function openUrl(url: string): Promise<void> {
  await invoke<null>('plugin:opener|open_url', { url });
}

window.__zoraltEvent = deliverEvent;
