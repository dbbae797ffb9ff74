// The page's side of the command bridge. Requests go to the native message handler "zoralt",
// whose promise settles with exactly one reply; events come back through one global receiver
// that the native side calls with the subscription's callback id.

/** What the native side answers to every request. */
interface BridgeReply {
  ok: boolean;
  value: unknown;
}

/** The envelope of every request. */
interface BridgeRequest {
  id: number;
  cmd: string;
  args: string;
}

interface MessageHandler {
  postMessage(message: unknown): Promise<unknown>;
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
    __zoraltEvent?: (handler: number, event: BackendEvent) => void;
  }
}

const HANDLER_NAME = 'zoralt';

let nextRequestId = 1;
let nextCallbackId = 1;
const callbacks = new Map<number, (event: BackendEvent) => void>();

function isReply(value: unknown): value is BridgeReply {
  return typeof value === 'object' && value !== null && typeof (value as BridgeReply).ok === 'boolean';
}

function deliverEvent(handler: number, event: BackendEvent): void {
  callbacks.get(handler)?.(event);
}

/** Sends one request through the web view's own channel; settles with the reply as received. */
function send(request: BridgeRequest): Promise<unknown> {
  const handler = window.webkit?.messageHandlers?.[HANDLER_NAME];
  if (!handler) throw new Error('The launcher bridge is not available');
  return handler.postMessage(request);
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
