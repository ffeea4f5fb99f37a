// The host's IPC bridge as the page sees it (platform/ipc/bridge_script.h documents it):
// window.__QUANDREL__, injected by the desktop host (and by the browser test host, over its
// own transport) before the page's own script runs. Its presence is how the interface
// knows that it runs inside the host; this module is the only place that touches it.

/** An ordered channel of the bridge: passed as an argument value, it travels as
 *  "__CHANNEL__:<id>"; each message reaches `onmessage` once, in the order sent, and
 *  every message sent before the answer of the call that carries it is handled before
 *  that call settles. */
export interface HostChannel {
  readonly id: number;
  onmessage: ((message: unknown) => void) | null;
  toJSON(): string;
}

export interface HostBridge {
  /** Sends one command with one object of named arguments; the promise settles with the
   *  JSON answer, or rejects with the error value (an error object, or a plain text for the
   *  IPC layer's refusals). */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  Channel: new (onmessage: (message: unknown) => void) => HostChannel;
}

declare global {
  interface Window {
    __QUANDREL__?: HostBridge;
  }
}

/** The bridge, or nothing when the page runs in an ordinary browser. */
export function hostBridge(): HostBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__QUANDREL__;
}
