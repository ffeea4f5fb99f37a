// The Data screen's window form and what a load sends from it: the source argument built
// from the source choice, the request built from the form, and when a load cannot start.
// The screen checks nothing else in the request: an empty root or a From date after the
// To date goes to the back end, whose refusal is shown.

import { dayNumber } from "./format";
import type { ChainRequest, ChainSource, TerminalVersion } from "./types";

export type SourceChoice = "theta" | "databento" | "cache";

export const INTERVALS = [1, 5, 10, 15, 30, 60] as const;

/** The regular session the request asks for: 09:30 to 16:00 ET. */
export const SESSION_START_MINUTE = 570;
export const SESSION_END_MINUTE = 960;

export interface WindowForm {
  optionRoot: string;
  underlyingKind: "index" | "stock";
  underlyingSymbol: string;
  /** YYYY-MM-DD, or empty when the date picker was emptied. */
  start: string;
  end: string;
  intervalMinutes: number;
  maxDte: number;
  /** Percent: 4 is sent as 0.04. */
  rate: number;
  dividendYield: number;
}

const DAY_MS = 86_400_000;

/** The UTC calendar date `days` days before `nowMs`, as YYYY-MM-DD. */
export function utcDateBefore(nowMs: number, days: number): string {
  return new Date(nowMs - days * DAY_MS).toISOString().slice(0, 10);
}

/** The form as the screen starts with it: the eight days up to yesterday (UTC) of SPXW. */
export function initialWindowForm(nowMs: number): WindowForm {
  return {
    optionRoot: "SPXW",
    underlyingKind: "index",
    underlyingSymbol: "SPX",
    start: utcDateBefore(nowMs, 8),
    end: utcDateBefore(nowMs, 1),
    intervalMinutes: 1,
    maxDte: 60,
    rate: 4,
    dividendYield: 0,
  };
}

/** The source a load names, or null for the Theta Terminal while no version is known. */
export function chainSource(choice: SourceChoice, terminal: TerminalVersion | null): ChainSource | null {
  switch (choice) {
    case "theta":
      return terminal === null ? null : { vendor: "theta", version: terminal };
    case "databento":
      return { vendor: "databento" };
    case "cache":
      return { vendor: "cache" };
  }
}

/** Both dates are picked. */
export function hasWindow(form: WindowForm): boolean {
  return form.start !== "" && form.end !== "";
}

/** The request of the form, members in the back end's order; root and symbol trimmed and
 *  upper-cased, the percentages as fractions. */
export function chainRequest(form: WindowForm): ChainRequest {
  return {
    option_root: form.optionRoot.trim().toUpperCase(),
    underlying: { kind: form.underlyingKind, symbol: form.underlyingSymbol.trim().toUpperCase() },
    start: dayNumber(form.start),
    end: dayNumber(form.end),
    interval_minutes: form.intervalMinutes,
    max_dte: form.maxDte,
    session_start_minute: SESSION_START_MINUTE,
    session_end_minute: SESSION_END_MINUTE,
    rate: form.rate / 100,
    dividend_yield: form.dividendYield / 100,
  };
}
