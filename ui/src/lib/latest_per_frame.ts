// Hands on only the latest of a burst of values, at most once per animation frame: a load
// can send thousands of progress messages in one batch, and painting each would stall the
// page, while the last one of a frame is all anyone sees.

export interface FrameClock {
  request(callback: () => void): number;
  cancel(handle: number): void;
}

export interface LatestPerFrame<T> {
  /** Keeps `value` as the latest; the next frame hands it on unless a later one came. */
  push(value: T): void;
  /** Drops a value not yet handed on; later pushes start afresh. */
  cancel(): void;
}

/** `apply` receives, once per frame that follows a push, the last value pushed before it. */
export function latestPerFrame<T>(apply: (value: T) => void, clock: FrameClock): LatestPerFrame<T> {
  let pending: { value: T } | null = null;
  let frame: number | null = null;
  return {
    push(value) {
      pending = { value };
      if (frame !== null) return;
      frame = clock.request(() => {
        frame = null;
        const next = pending;
        pending = null;
        if (next !== null) apply(next.value);
      });
    },
    cancel() {
      if (frame !== null) clock.cancel(frame);
      frame = null;
      pending = null;
    },
  };
}

/** The browser's animation frames. */
export const animationFrames: FrameClock = {
  request: (callback) => requestAnimationFrame(callback),
  cancel: (handle) => cancelAnimationFrame(handle),
};
