import { describe, expect, it } from "vitest";
import { latestPerFrame, type FrameClock } from "./latest_per_frame";

/** Frames the test runs by hand. */
function manualFrames() {
  const waiting = new Map<number, () => void>();
  let next = 1;
  const clock: FrameClock = {
    request: (callback) => {
      waiting.set(next, callback);
      return next++;
    },
    cancel: (handle) => void waiting.delete(handle),
  };
  const frame = () => {
    const callbacks = [...waiting.values()];
    waiting.clear();
    callbacks.forEach((c) => c());
  };
  return { clock, frame, requested: () => waiting.size };
}

describe("the latest value per frame", () => {
  it("hands on only the last value of a burst, once per frame", () => {
    const frames = manualFrames();
    const applied: number[] = [];
    const latest = latestPerFrame((v: number) => applied.push(v), frames.clock);
    for (let i = 1; i <= 20000; i++) latest.push(i);
    expect(frames.requested()).toBe(1);
    expect(applied).toEqual([]);
    frames.frame();
    expect(applied).toEqual([20000]);
    latest.push(20001);
    latest.push(20002);
    frames.frame();
    frames.frame();
    expect(applied).toEqual([20000, 20002]);
  });

  it("drops what is pending when cancelled, and starts afresh after", () => {
    const frames = manualFrames();
    const applied: string[] = [];
    const latest = latestPerFrame((v: string) => applied.push(v), frames.clock);
    latest.push("old load");
    latest.cancel();
    expect(frames.requested()).toBe(0);
    frames.frame();
    latest.push("new load");
    frames.frame();
    expect(applied).toEqual(["new load"]);
  });
});
