import { describe, expect, it } from "vitest";
import { BAD, colourOf, GOOD, mix, NEUTRAL, rampBackground, scaleOf, type Scale } from "./colour_scale";

describe("the heatmap's colour scale", () => {
  it.each([
    [GOOD, 0, "rgb(26, 23, 18)"],
    [GOOD, 1, "rgb(79, 169, 107)"],
    [BAD, 1, "rgb(201, 74, 59)"],
    [NEUTRAL, 1, "rgb(26, 23, 18)"],
    // 52.5 and 62.5 round up.
    [GOOD, 0.5, "rgb(53, 96, 63)"],
    [BAD, 0.25, "rgb(70, 36, 28)"],
  ] as const)("mixes %j by %d into %s", (colour, t, text) => expect(mix(colour, t)).toBe(text));

  it.each<[(number | null)[], number | null, Scale]>([
    [[], 0, { midpoint: 0, extent: 0 }],
    [[null, null], 1, { midpoint: 0, extent: 0 }],
    [[-300, 100, null], 0, { midpoint: 0, extent: 300 }],
    [[-300, -100], 0, { midpoint: 0, extent: 300 }],
    // Without a midpoint the smallest value is one.
    [[40, 70, 55], null, { midpoint: 40, extent: 30 }],
    [[50, 50], null, { midpoint: 50, extent: 0 }],
    // An infinite value stays out of the extent.
    [[0.5, Infinity, 2.5], 1, { midpoint: 1, extent: 1.5 }],
    [[Infinity, Infinity], 1, { midpoint: 1, extent: 0 }],
  ])("of %j around %j is %j", (values, midpoint, scale) => expect(scaleOf(values, midpoint)).toEqual(scale));

  const around0: Scale = { midpoint: 0, extent: 200 };
  it.each<[number | null, Scale, boolean, string]>([
    [null, around0, true, mix(NEUTRAL, 0)],
    [200, around0, true, mix(GOOD, 1)],
    [100, around0, true, mix(GOOD, 0.5)],
    [-200, around0, true, mix(BAD, 1)],
    [0, around0, true, mix(GOOD, 0)],
    // Lower is better: above the midpoint is the bad side.
    [100, around0, false, mix(BAD, 0.5)],
    // A zero extent shades nothing, but an infinite value takes its side's full colour.
    [50, { midpoint: 50, extent: 0 }, true, mix(GOOD, 0)],
    [Infinity, { midpoint: 1, extent: 0 }, true, mix(GOOD, 1)],
    [Infinity, { midpoint: 1, extent: 3 }, true, mix(GOOD, 1)],
  ])("colours %j on %j (higher better %s) %s", (value, scale, higher, colour) =>
    expect(colourOf(value, scale, higher)).toBe(colour),
  );

  it.each([
    [false, true, "linear-gradient(to right, rgb(26, 23, 18), rgb(79, 169, 107))"],
    [false, false, "linear-gradient(to right, rgb(26, 23, 18), rgb(201, 74, 59))"],
    [true, true, "linear-gradient(to right, rgb(201, 74, 59), rgb(26, 23, 18), rgb(79, 169, 107))"],
    [true, false, "linear-gradient(to right, rgb(79, 169, 107), rgb(26, 23, 18), rgb(201, 74, 59))"],
  ])("ramps (midpoint %s, higher better %s) as %s", (mid, higher, ramp) =>
    expect(rampBackground(mid, higher)).toBe(ramp),
  );
});
