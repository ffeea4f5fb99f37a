import { describe, expect, it } from "vitest";
import { accepts, badPiecesMessage, optionalNumbersOf, optionalTextsOf, splitValues, type ValueKind } from "./sweep_values";

describe("typed sweep values", () => {
  it.each([
    ["25, 50,75 ", ["25", "50", "75"]],
    ["1,000", ["1", "000"]],
    [" , ,", []],
    ["", []],
    ["09:35,,10:00", ["09:35", "10:00"]],
  ])("%j splits into %j", (text, pieces) => expect(splitValues(text)).toEqual(pieces));

  it.each<[ValueKind, string, boolean]>([
    ["count", "0", true],
    ["count", "1.0", true],
    ["count", "000", true],
    ["count", "+5", true],
    ["count", "5.", true],
    ["count", "1.5", false],
    ["count", "-1", false],
    ["count", "1e3", false],
    ["count", "1 000", false],
    ["count", "0x10", false],
    ["positive_count", "1", true],
    ["positive_count", "0", false],
    ["number", "-0.16", true],
    ["number", ".5", true],
    ["number", "5.", true],
    ["number", ".", false],
    ["number", "+", false],
    ["number", "Infinity", false],
    ["number", "9".repeat(400), false],
    ["positive_number", "0.1", true],
    ["positive_number", "0", false],
    ["positive_number", "-2", false],
    ["time", "9:35", true],
    ["time", "09:35", true],
    ["time", "23:59", true],
    ["time", "00:00", true],
    ["time", "24:00", false],
    ["time", "9:5", false],
    ["time", "12:60", false],
    ["time", "123:00", false],
    ["time", "9.35", false],
  ])("a %s accepts %j: %s", (kind, piece, ok) => expect(accepts(kind, piece)).toBe(ok));

  it.each<[string[], ValueKind, boolean, string | null]>([
    [["25", "OFF", "None", "-"], "positive_number", true, null],
    [["off"], "count", false, "cannot read off, use whole numbers 0 or more"],
    [["0", "x", "50"], "positive_number", true, "cannot read 0, x, use numbers above 0, or off"],
    [["24:00"], "time", true, "cannot read 24:00, use times as HH:MM between 00:00 and 23:59, or off"],
    [["0"], "positive_count", false, "cannot read 0, use whole numbers 1 or more"],
    [["1e3"], "number", false, "cannot read 1e3, use numbers"],
    // Counts past what the engine holds (an unsigned 32-bit integer), once every piece reads.
    [["1", "5000000000", "4294967296"], "positive_count", false, "cannot use 5000000000, 4294967296, use at most 4,294,967,295"],
    [["4294967295", "off"], "count", true, null],
    [["5000000000", "x"], "count", false, "cannot read x, use whole numbers 0 or more"],
    [["5000000000"], "positive_number", false, null],
  ])("pieces %j of a %s (off %s) read %j", (pieces, kind, off, message) =>
    expect(badPiecesMessage(pieces, kind, off)).toBe(message),
  );

  it("turns off words into null and drops what reads as nothing", () => {
    expect(optionalNumbersOf(["25", "Off", "NONE", "-", "x", "1.5"])).toEqual([25, null, null, null, 1.5]);
    expect(optionalTextsOf(["15:45", "off", "9:30"])).toEqual(["15:45", null, "9:30"]);
  });
});
