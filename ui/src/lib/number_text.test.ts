import { describe, expect, it } from "vitest";
import { textAfterChange, textAfterValueChange, textIsInvalid, typedValue } from "./number_text";

describe("what a typed text sends", () => {
  it.each([
    ["2.6", { integer: "u32", min: 1 }, 3],
    ["0", { integer: "u32", min: 1 }, 1],
    ["-1", { integer: "u32", min: 0 }, 0],
    [" 4.5 ", {}, 4.5],
    ["1.", {}, 1],
    [".5", {}, 0.5],
    ["-", {}, undefined],
    ["abc", { integer: "u32", min: 1 }, undefined],
    ["", { integer: "u32", min: 1 }, undefined],
    ["  ", {}, undefined],
    ["1,000", {}, undefined],
    ["Infinity", {}, undefined],
    ["", { optional: true }, null],
    ["  ", { optional: true, integer: "u32" }, null],
    ["abc", { optional: true }, undefined],
    ["7", { optional: true, min: 10 }, 10],
    // A whole number sends only what the engine's type of the member holds.
    ["4294967295", { integer: "u32", min: 1 }, 4_294_967_295],
    ["4294967295.4", { integer: "u32", min: 1 }, 4_294_967_295],
    ["4294967295.5", { integer: "u32", min: 1 }, undefined],
    ["5000000000", { integer: "u32", min: 0 }, undefined],
    ["1e10", { optional: true, integer: "u32", min: 0 }, undefined],
    ["5000000000", {}, 5_000_000_000],
    // A number not above the rule's bound is sent as typed, for the run to refuse.
    ["-5", { optional: true, above: 0 }, -5],
    ["0", { optional: true, above: 0 }, 0],
    ["", { optional: true, above: 0 }, null],
  ] as const)("%j with %o sends %s", (text, rule, sent) => expect(typedValue(text, rule)).toBe(sent));
});

describe("the text after the value changed", () => {
  it.each([
    ["1.", 1, "1."],
    ["1.0", 1, "1.0"],
    ["2.6", 3, "3"],
    ["abc", 5, "5"],
    ["", null, ""],
    ["4", null, ""],
    ["", 0, "0"],
    ["-0", 0, "-0"],
  ])("%j with the value %s shows %j", (text, value, shown) =>
    expect(textAfterValueChange(text, value)).toBe(shown),
  );
});

describe("the text after a change of the value or of the record", () => {
  const own = { valueChanged: false, outside: false };
  const ownChange = { valueChanged: true, outside: false };
  const outside = { valueChanged: false, outside: true };
  it.each([
    // The field's own edit keeps the text while the value stays.
    ["abc", 100_000, own, "abc"],
    ["0", 1, own, "0"],
    ["1.", 1, own, "1."],
    // It shows the value once the value became a number the text does not read as.
    ["0", 1, ownChange, "1"],
    ["2.6", 3, ownChange, "3"],
    // A change from outside (New, a strategy opened, a late default) shows the record's value.
    ["abc", 100_000, outside, "100000"],
    ["0", 1, outside, "1"],
    ["", 1, outside, "1"],
    ["", null, outside, ""],
    ["7", null, outside, ""],
    // ... unless the text already reads as it.
    ["1.", 1, outside, "1."],
    [" 100000 ", 100_000, outside, " 100000 "],
  ] as const)("%j holding %s after %o shows %j", (text, value, change, shown) =>
    expect(textAfterChange(text, value, change)).toBe(shown),
  );
});

describe("which texts are marked invalid", () => {
  it.each([
    ["abc", {}, true],
    ["1,000", {}, true],
    ["-", {}, true],
    ["", {}, true],
    ["  ", { integer: "u32", min: 1 }, true],
    ["", { optional: true }, false],
    ["0", { integer: "u32", min: 1 }, true],
    ["0.4", { integer: "u32", min: 1 }, true],
    ["0.6", { integer: "u32", min: 1 }, false],
    ["-0.01", { min: 0 }, true],
    ["0", { min: 0 }, false],
    ["2.6", { integer: "u32", min: 1 }, false],
    ["1.", {}, false],
    ["-5", {}, false],
    ["abc", { optional: true }, true],
    ["4294967295", { integer: "u32", min: 1 }, false],
    ["4294967296", { integer: "u32", min: 1 }, true],
    ["5000000000", { optional: true, integer: "u32", min: 0 }, true],
    ["-5", { integer: "u32" }, true],
    ["5000000000", {}, false],
    ["-5", { optional: true, above: 0 }, true],
    ["0", { optional: true, above: 0 }, true],
    ["-0", { optional: true, above: 0 }, true],
    ["0.001", { optional: true, above: 0 }, false],
    ["200", { optional: true, above: 0 }, false],
    ["", { optional: true, above: 0 }, false],
  ] as const)("%j with %o is invalid: %s", (text, rule, invalid) => expect(textIsInvalid(text, rule)).toBe(invalid));
});
