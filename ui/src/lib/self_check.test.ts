import { describe, expect, it } from "vitest";
import { selfCheckRows } from "./self_check";

describe("the engine's self-check", () => {
  it("shows the price, the delta and the theta per day with four decimals", () => {
    // The textbook values of the reference contract.
    const result = {
      price: 10.450583572185565,
      greeks: { delta: 0.6368306511756191, gamma: 0.018762017345846895, theta: -6.414027546438197, vega: 37.52403469169379, rho: 53.232481545376345 },
    };
    expect(selfCheckRows(result).map(([, v]) => v)).toEqual(["10.4506", "0.6368", "-0.0176"]);
  });

  it("shows a value the engine could not give as missing", () => {
    const result = { price: null, greeks: { delta: null, gamma: null, theta: null, vega: null, rho: null } };
    expect(selfCheckRows(result).map(([, v]) => v)).toEqual(["—", "—", "—"]);
  });
});
