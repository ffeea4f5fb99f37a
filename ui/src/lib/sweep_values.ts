// The values of one sweep axis as the user types them: a comma-separated list, each piece
// checked against the kind of value its parameter takes, and turned into the values the
// engine reads. Wrong values never reach the back end: a piece that is not read here gives
// the axis a message, and any message keeps the sweep from running.

import { formatCount } from "./format";
import { holds, WHOLE_TYPES } from "./number_text";

/** What a parameter's values may be. */
export type ValueKind = "count" | "positive_count" | "number" | "positive_number" | "time";

// The engine holds every count of a sweep (DTEs, days, contracts) as an unsigned 32-bit
// integer, and refuses the whole sweep for one value past it.
const COUNTS = "u32";

/** The words that name a value kind in a message ("cannot read x, use ..."). */
export const VALUE_WORDS: Readonly<Record<ValueKind, string>> = {
  count: "whole numbers 0 or more",
  positive_count: "whole numbers 1 or more",
  number: "numbers",
  positive_number: "numbers above 0",
  time: "times as HH:MM between 00:00 and 23:59",
};

// An optional sign, then digits with an optional point and further digits, or a point and
// digits: no exponent, no inner blanks, no digit grouping.
const PLAIN_DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)$/;
const TIME = /^(\d{1,2}):(\d{2})$/;
const OFF_WORDS = new Set(["off", "none", "-"]);

/** The pieces of a typed list: split at every comma, blanks around each removed, empty
 *  pieces dropped. "1,000" is the two pieces "1" and "000". */
export function splitValues(text: string): string[] {
  return text
    .split(",")
    .map((p) => p.trim())
    .filter((p) => p !== "");
}

/** "off", "none" or "-", in any letter case: the rule is switched off. */
export function isOffWord(piece: string): boolean {
  return OFF_WORDS.has(piece.toLowerCase());
}

/** Whether a piece is a value of the kind. */
export function accepts(kind: ValueKind, piece: string): boolean {
  if (kind === "time") {
    const m = TIME.exec(piece);
    return m !== null && Number(m[1]) <= 23 && Number(m[2]) <= 59;
  }
  if (!PLAIN_DECIMAL.test(piece)) return false;
  const n = Number(piece);
  // A run of digits too long for a 64-bit float reads as infinity.
  if (!Number.isFinite(n)) return false;
  switch (kind) {
    case "count":
      return Number.isInteger(n) && n >= 0;
    case "positive_count":
      return Number.isInteger(n) && n >= 1;
    case "number":
      return true;
    case "positive_number":
      return n > 0;
  }
}

/** Whether a piece that reads as a count is past what the engine holds of one. */
function pastCounts(kind: ValueKind, piece: string): boolean {
  return (kind === "count" || kind === "positive_count") && !holds(COUNTS, Number(piece));
}

/** The message of pieces that do not read as the kind (nor as an off word where `offAllowed`),
 *  "cannot read 0, -5, use numbers above 0, or off"; else of counts past what the engine
 *  holds, "cannot use 5000000000, use at most 4,294,967,295"; null when every piece is a
 *  value. */
export function badPiecesMessage(pieces: readonly string[], kind: ValueKind, offAllowed: boolean): string | null {
  const values = pieces.filter((p) => !(offAllowed && isOffWord(p)));
  const bad = values.filter((p) => !accepts(kind, p));
  if (bad.length > 0) return `cannot read ${bad.join(", ")}, use ${VALUE_WORDS[kind]}${offAllowed ? ", or off" : ""}`;
  const past = values.filter((p) => pastCounts(kind, p));
  if (past.length > 0) return `cannot use ${past.join(", ")}, use at most ${formatCount(WHOLE_TYPES[COUNTS].max)}`;
  return null;
}

/** The pieces as numbers, pieces that are not finite numbers dropped. */
export function numbersOf(pieces: readonly string[]): number[] {
  return pieces.map(Number).filter(Number.isFinite);
}

/** The pieces as numbers or null for an off word, pieces that are neither dropped. */
export function optionalNumbersOf(pieces: readonly string[]): (number | null)[] {
  return pieces.flatMap((p) => {
    if (isOffWord(p)) return [null];
    const n = Number(p);
    return Number.isFinite(n) ? [n] : [];
  });
}

/** The pieces as they stand, or null for an off word. */
export function optionalTextsOf(pieces: readonly string[]): (string | null)[] {
  return pieces.map((p) => (isOffWord(p) ? null : p));
}
