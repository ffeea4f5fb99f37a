// The host's IPC bridge as the page sees it, and the page's ordered channels.
//
// The desktop host (and the browser test host, with the same script over another
// transport) injects the bridge before the page's own script runs. The page decides once,
// at start-up, whether it runs inside the host by whether the bridge is there; this module
// is the only place that touches it.

/** The page-side face of the bridge. */
export interface HostBridge {
  /** Sends one command with one object of named arguments; the promise settles with the
   *  JSON answer, or rejects with the error value (an error object or a plain text). */
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Routes the messages the host sends on channel `id` to `deliver`, each with its index
   *  (0, 1, 2, ... in the order the back end sent them). Returns the detaching function. */
  listen(id: number, deliver: (index: number, message: unknown) => void): () => void;
}

declare global {
  interface Window {
    __QUANDREL_IPC__?: HostBridge;
  }
}

/** The bridge, or nothing when the page runs in an ordinary browser. */
export function hostBridge(): HostBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__QUANDREL_IPC__;
}

let nextChannelId = 1;

/** An ordered channel passed to a command as an argument value. Its handler receives each
 *  message once and in the order sent, whatever order the transport delivered them in: a
 *  message that arrives early waits for its predecessors. Closing it detaches it, so a
 *  message that arrives after the command finished is ignored. */
export class Channel<T> {
  readonly id = nextChannelId++;
  private next = 0;
  private readonly early = new Map<number, unknown>();
  private readonly detach: () => void;

  constructor(
    bridge: HostBridge,
    private readonly handler: (message: T) => void,
  ) {
    this.detach = bridge.listen(this.id, (index, message) => this.receive(index, message));
  }

  /** The argument value the back end reads as this channel. */
  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }

  close(): void {
    this.detach();
    this.early.clear();
  }

  private receive(index: number, message: unknown): void {
    if (index < this.next || this.early.has(index)) return;
    this.early.set(index, message);
    while (this.early.has(this.next)) {
      const ready = this.early.get(this.next) as T;
      this.early.delete(this.next);
      this.next += 1;
      this.handler(ready);
    }
  }
}
