import { describe, expect, it } from "vitest";
import { StrikeRequests } from "./strike_requests";

describe("the pending default strikes", () => {
  it("apply while the choice is still the leg's latest, once", () => {
    const r = new StrikeRequests();
    const t = r.begin(2);
    expect(r.settle(2, t)).toBe(true);
    expect(r.settle(2, t)).toBe(false);
  });

  it("are void after another choice for that leg, but not for another leg", () => {
    const r = new StrikeRequests();
    const first = r.begin(0);
    const other = r.begin(1);
    const second = r.begin(0);
    expect(r.settle(0, first)).toBe(false);
    expect(r.settle(0, second)).toBe(true);
    expect(r.settle(1, other)).toBe(true);
    const third = r.begin(0);
    r.cancel(0);
    expect(r.settle(0, third)).toBe(false);
  });

  it("are all void once the legs are renumbered or the strategy replaced", () => {
    const r = new StrikeRequests();
    const a = r.begin(0);
    const b = r.begin(3);
    r.clear();
    expect([r.settle(0, a), r.settle(3, b)]).toEqual([false, false]);
  });
});
