import { describe, expect, it } from "vitest";
import { upperCased } from "./upper_case";

describe("upperCased", () => {
  it.each([
    // "q" typed after "SP" of "SPXW": the caret stays after it.
    [{ text: "SPqXW", start: 3, end: 3 }, { text: "SPQXW", start: 3, end: 3 }],
    [{ text: "spx", start: 3, end: 3 }, { text: "SPX", start: 3, end: 3 }],
    [{ text: "SPX", start: 0, end: 0 }, { text: "SPX", start: 0, end: 0 }],
    // A selection keeps both ends.
    [{ text: "abcd", start: 1, end: 3 }, { text: "ABCD", start: 1, end: 3 }],
    // A letter that becomes two moves what follows it.
    [{ text: "ßx", start: 1, end: 2 }, { text: "SSX", start: 2, end: 3 }],
    [{ text: "", start: 0, end: 0 }, { text: "", start: 0, end: 0 }],
  ])("upper-cases %j as %j", (typed, shown) => expect(upperCased(typed)).toEqual(shown));
});
