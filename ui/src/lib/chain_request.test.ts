import { describe, expect, it } from "vitest";
import { chainRequest, chainSource, hasWindow, initialWindowForm, utcDateBefore } from "./chain_request";

// 2024-10-04T23:30:00-04:00: the evening in New York is already the next day in UTC.
const EVENING_IN_NEW_YORK = Date.UTC(2024, 9, 5, 3, 30);

describe("the window form", () => {
  it("starts on the eight UTC days up to yesterday", () => {
    const form = initialWindowForm(EVENING_IN_NEW_YORK);
    expect([form.start, form.end]).toEqual(["2024-09-27", "2024-10-04"]);
    expect(utcDateBefore(Date.UTC(2024, 2, 1), 1)).toBe("2024-02-29");
  });

  it("sends its request in the back end's member order, trimmed, upper-cased and as fractions", () => {
    const form = {
      ...initialWindowForm(EVENING_IN_NEW_YORK),
      optionRoot: "  spxw ",
      underlyingKind: "stock" as const,
      underlyingSymbol: "\tspy\n",
      start: "1970-01-02",
      end: "2024-10-04",
      intervalMinutes: 5,
      maxDte: 3,
      rate: 4.5,
      dividendYield: 1.5,
    };
    const request = chainRequest(form);
    expect(JSON.stringify(request)).toBe(
      '{"option_root":"SPXW","underlying":{"kind":"stock","symbol":"SPY"},"start":1,"end":20000,' +
        '"interval_minutes":5,"max_dte":3,"session_start_minute":570,"session_end_minute":960,' +
        '"rate":0.045,"dividend_yield":0.015}',
    );
  });

  it("sends a From date after the To date unchanged, for the back end to refuse", () => {
    const request = chainRequest({ ...initialWindowForm(0), start: "2024-10-05", end: "2024-10-01" });
    expect([request.start, request.end]).toEqual([20001, 19997]);
  });

  it.each([
    ["2024-10-01", "2024-10-04", true],
    ["", "2024-10-04", false],
    ["2024-10-01", "", false],
  ])("from %j to %j is a window: %s", (start, end, yes) =>
    expect(hasWindow({ ...initialWindowForm(0), start, end })).toBe(yes),
  );

  it.each([
    ["theta", "v3", { vendor: "theta", version: "v3" }],
    ["theta", "v2", { vendor: "theta", version: "v2" }],
    ["theta", null, null],
    ["databento", null, { vendor: "databento" }],
    ["cache", "v3", { vendor: "cache" }],
  ] as const)("the choice %s with the terminal %s names the source %j", (choice, terminal, source) =>
    expect(chainSource(choice, terminal)).toEqual(source),
  );
});
