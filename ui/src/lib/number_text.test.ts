import { describe, expect, it } from "vitest";
import { textAfterValueChange, typedValue } from "./number_text";

describe("what a typed text sends", () => {
  it.each([
    ["2.6", { integer: true, min: 1 }, 3],
    ["0", { integer: true, min: 1 }, 1],
    ["-1", { integer: true, min: 0 }, 0],
    [" 4.5 ", {}, 4.5],
    ["1.", {}, 1],
    [".5", {}, 0.5],
    ["-", {}, undefined],
    ["abc", { integer: true, min: 1 }, undefined],
    ["", { integer: true, min: 1 }, undefined],
    ["  ", {}, undefined],
    ["1,000", {}, undefined],
    ["Infinity", {}, undefined],
    ["", { optional: true }, null],
    ["  ", { optional: true, integer: true }, null],
    ["abc", { optional: true }, undefined],
    ["7", { optional: true, min: 10 }, 10],
  ])("%j with %o sends %s", (text, rule, sent) => expect(typedValue(text, rule)).toBe(sent));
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
