// The error sentence: every failure of every command becomes one English sentence for the
// error line of the screen that made the call. The back end never words an error for
// people; this is the whole of what the user reads about a failure.
//
// An error value is an error object ({"error": kind, "detail"?: payload}, nested per
// subsystem: "store" holding "io" holding {path, cause}) or a plain failure (the host's
// text refusal, an exception of the page). Members are read by name, never by order.

import { formatBytes, formatCount, formatMemory, isoDate } from "./format";
import { isObject, memberText, sentence, textOf } from "./text";

export interface ErrorObject {
  error: string;
  detail?: unknown;
}

export function isErrorObject(value: unknown): value is ErrorObject {
  return isObject(value) && typeof value.error === "string";
}

function kindWords(e: ErrorObject): string {
  return e.error.replaceAll("_", " ");
}

function hasDetail(e: ErrorObject): boolean {
  return e.detail !== undefined && e.detail !== null;
}

/** The sentence of an error object whose shape no table foresees. */
export function fallbackSentence(e: ErrorObject): string {
  const kind = kindWords(e);
  if (!hasDetail(e)) return sentence(kind);
  const detail = e.detail;
  if (isErrorObject(detail)) return `${sentence(kind)} ${errorSentence(detail)}`;
  if (isObject(detail)) {
    const values = Object.values(detail)
      .filter((v) => v !== null && typeof v !== "object")
      .map(textOf);
    return values.length === 0 ? sentence(kind) : sentence(`${kind} (${values.join(", ")})`);
  }
  return sentence(`${kind} (${textOf(detail)})`);
}

const TERMINAL_TEXTS: Readonly<Record<string, string>> = {
  PERMISSION: "Your ThetaData subscription does not include this data",
  NO_IMPL: "The Theta Terminal does not support this request",
  OS_LIMIT: "The Theta Terminal is limiting requests. Wait a moment and load again",
  GENERAL: "The Theta Terminal reported a general error",
  NO_DATA: "The Theta Terminal has no data for this request",
  INVALID_PARAMS: "The Theta Terminal rejected the request parameters",
  DISCONNECTED: "The Theta Terminal has lost its connection to ThetaData",
  TERMINAL_PARSE: "The Theta Terminal could not parse the request",
  WRONG_IP: "ThetaData refused the request from this IP address",
  NO_PAGE_FOUND: "The Theta Terminal lost the next page of a paged answer",
  LARGE_REQUEST:
    "The request is too large for the Theta Terminal. Load a shorter window or a lower Max DTE",
  SERVER_STARTING: "ThetaData's servers are still starting. Wait a minute and load again",
  UNCAUGHT_ERROR: "The Theta Terminal hit an internal error",
};

type Family = (inner: ErrorObject) => string | undefined;

const theta: Family = ({ error, detail }) => {
  switch (error) {
    case "unreachable": {
      const url = memberText(detail, "url");
      const cause = memberText(detail, "cause");
      return cause.includes("timeout")
        ? `The Theta Terminal took too long to answer ${url} (${cause}). Days already pulled are cached, so load again to resume.`
        : `No Theta Terminal answered at ${url} (${cause}). Start the Terminal and press Check again.`;
    }
    case "api": {
      const name = memberText(detail, "name");
      const text = Object.hasOwn(TERMINAL_TEXTS, name)
        ? TERMINAL_TEXTS[name]
        : "The Theta Terminal refused the request";
      const head = `${text} (${memberText(detail, "status")} ${name}).`;
      const message = memberText(detail, "message").trim();
      return message === "" ? head : `${head} ${message}`;
    }
    case "parse":
      return `Could not read the Theta Terminal's response (${textOf(detail)}).`;
    case "request":
      return sentence(textOf(detail));
  }
  return undefined;
};

// Databento limiting requests or unavailable: a load retries these three times.
const LIMITED_STATUSES = new Set([429, 502, 503, 504]);

/** Databento could not be reached, as a load and a key check both say it. */
const databentoUnreachable = (detail: unknown) =>
  `Could not reach Databento at ${memberText(detail, "url")} (${memberText(detail, "cause")}). Check the network connection.`;

const databento: Family = ({ error, detail }) => {
  switch (error) {
    case "unreachable":
      return `${databentoUnreachable(detail)} Days already downloaded stay cached.`;
    case "api": {
      const status = memberText(detail, "status");
      const vendorText = memberText(detail, "detail").trim();
      switch (Number(status)) {
        case 401:
          return "Databento did not recognise this API key. Check the key and save it again.";
        case 403: {
          const head =
            "This API key is not entitled to OPRA.PILLAR. Accept the OPRA licence in your Databento account, then save the key again.";
          return vendorText === "" ? head : `${head} Databento answered ${status}. ${vendorText}`;
        }
      }
      if (LIMITED_STATUSES.has(Number(status))) {
        return `Databento kept limiting requests or was unavailable (${status}) for longer than a load waits. Try again later: days already downloaded stay cached.`;
      }
      return vendorText === ""
        ? `Databento answered ${status}.`
        : `Databento answered ${status}. ${vendorText}`;
    }
    case "parse":
      return `Could not read Databento's response (${textOf(detail)}).`;
    case "request":
      return sentence(textOf(detail));
  }
  return undefined;
};

const storeFamily: Family = ({ error, detail }) => {
  const path = memberText(detail, "path");
  const cause = memberText(detail, "cause");
  switch (error) {
    case "io":
      return `Cannot read or write ${path} (${cause}).`;
    case "format":
      return `${path} is not a readable cache file (${cause}).`;
    case "key":
      return `Invalid cache key (${textOf(detail)}).`;
    case "memory":
      return `Quandrel ran short of memory while reading ${path} (${cause}). Nothing in the cache was changed. Close other programs or load fewer days, then try again.`;
  }
  return undefined;
};

/** A member that is a number, or undefined. */
function numberMember(detail: unknown, name: string): number | undefined {
  const value = isObject(detail) ? detail[name] : undefined;
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

/** A load that found not one quote in its window: "SPXQ has no quotes from 2024-03-04 to
 *  2024-03-05. Check the option root and the dates." (one day: "on 2024-03-04"). */
function noQuotesSentence(detail: unknown): string | undefined {
  const root = memberText(detail, "option_root");
  const start = numberMember(detail, "start");
  const end = numberMember(detail, "end");
  if (root === "" || start === undefined || end === undefined) return undefined;
  const days = start === end ? `on ${isoDate(start)}` : `from ${isoDate(start)} to ${isoDate(end)}`;
  return `${root} has no quotes ${days}. Check the option root and the dates.`;
}

/** A load whose window would not fit in memory: the need rounded up and what is free rounded
 *  down, so they never read alike. */
function memorySentence(detail: unknown): string | undefined {
  const needed = numberMember(detail, "needed_bytes");
  const free = numberMember(detail, "available_bytes");
  if (needed === undefined || free === undefined) return undefined;
  return `This window needs about ${formatMemory(needed, "up")} of memory and ${formatMemory(free, "down")} is free. Load fewer days or a lower Max DTE.`;
}

// A load's own refusals, their details read member by member; a detail without those
// members reads as the fallback sentence.
const LOAD_KINDS: Readonly<Record<string, (detail: unknown) => string | undefined>> = {
  no_quotes: noQuotesSentence,
  memory: memorySentence,
};

const backtestFamily: Family = ({ error, detail }) => {
  switch (error) {
    case "no_legs":
      return "The strategy has no legs.";
    case "zero_size":
      return "Position size is zero.";
    case "zero_max_concurrent":
      return "Max concurrent positions is zero.";
    case "no_data":
      return "No market data in the backtest range.";
    case "bad_time":
      return `Expected a time as HH:MM, got "${textOf(detail)}".`;
  }
  return undefined;
};

const sweepFamily: Family = (inner) => {
  const { error, detail } = inner;
  switch (error) {
    case "empty_axis":
      return sentence(`${textOf(detail)} has no values`);
    case "leg_out_of_range": {
      const leg = Number(textOf(detail));
      // Legs are numbered from 1 for people; the engine counts them from 0.
      return Number.isFinite(leg) && textOf(detail) !== ""
        ? `The strategy has no leg ${leg + 1}.`
        : undefined;
    }
    case "too_many_combinations": {
      const count = Number(textOf(detail));
      return Number.isFinite(count) && textOf(detail) !== ""
        ? `${formatCount(count)} combinations exceeds the 10,000 limit.`
        : undefined;
    }
    case "backtest":
      return isErrorObject(detail) ? familySentence(backtestFamily, detail) : undefined;
  }
  return undefined;
};

/** A member that holds a count of bytes, as "1.0 GB"; undefined when it holds no number. */
function bytesMember(detail: unknown, name: string): string | undefined {
  const text = memberText(detail, name);
  return text === "" || !Number.isFinite(Number(text)) ? undefined : formatBytes(Number(text));
}

function fileFamily(fileName: string, word: string): Family {
  return ({ error, detail }) => {
    switch (error) {
      case "malformed":
        return `${fileName} is not readable as ${word} (${textOf(detail)}).`;
      case "io":
        return sentence(textOf(detail));
      case "too_large": {
        const size = bytesMember(detail, "size");
        const limit = bytesMember(detail, "limit");
        const path = memberText(detail, "path");
        return size === undefined || limit === undefined || path === ""
          ? undefined
          : `${path} is ${size}, larger than the ${limit} Quandrel reads as ${word}, so it was left as it is. Move it out of its folder (Quandrel then starts without it) or make it smaller, then try again.`;
      }
    }
    return undefined;
  };
}

const libraryFamily: Family = (inner) =>
  inner.error === "unnamed"
    ? "A strategy needs a name to be saved under."
    : fileFamily("strategies.json", "strategies")(inner);

const FAMILIES: Readonly<Record<string, Family>> = {
  theta,
  databento,
  store: storeFamily,
  backtest: backtestFamily,
  sweep: sweepFamily,
  library: libraryFamily,
  settings: fileFamily("data-settings.json", "settings"),
};

// The engine's own kinds, which the synthetic runs answer bare rather than under "backtest"
// or "sweep". They read as they do under their family, so a mistake reads the same (and a
// leg by its number from 1) whether or not a chain is loaded.
const BARE_BACKTEST_KINDS = new Set(["no_legs", "zero_size", "zero_max_concurrent", "no_data", "bad_time"]);
const BARE_SWEEP_KINDS = new Set(["empty_axis", "leg_out_of_range", "too_many_combinations"]);

/** A family's sentence, or the fallback sentence of an inner kind it does not list. */
function familySentence(family: Family, inner: ErrorObject): string {
  return family(inner) ?? fallbackSentence(inner);
}

function objectSentence(e: ErrorObject): string {
  switch (e.error) {
    case "no_chain":
      return "No chain is loaded. Load one under Data first.";
    case "no_source":
      return "Some days in this window are not in the cache, and Cached only downloads nothing. Pick a vendor under Source to fetch them.";
    case "cancelled":
      return "Load stopped. Days already downloaded stay cached, so loading this window again resumes.";
    case "request":
      return sentence(textOf(e.detail));
    case "save":
      return `Could not save the file (${textOf(e.detail)}).`;
    case "internal":
      return `Internal error (${textOf(e.detail)}).`;
  }
  const load = Object.hasOwn(LOAD_KINDS, e.error) ? LOAD_KINDS[e.error](e.detail) : undefined;
  if (load !== undefined) return load;
  if (BARE_BACKTEST_KINDS.has(e.error)) return familySentence(backtestFamily, e);
  if (BARE_SWEEP_KINDS.has(e.error)) return familySentence(sweepFamily, e);
  const family = Object.hasOwn(FAMILIES, e.error) ? FAMILIES[e.error] : undefined;
  if (family && isErrorObject(e.detail)) return familySentence(family, e.detail);
  return fallbackSentence(e);
}

/** One sentence for any error value: an error object by the tables, a text refusal of the
 *  host unchanged, an exception of the page by its message. An error object whose sentence
 *  comes out empty (an empty text payload) shows its kind, so an error line never reads
 *  blank. */
export function errorSentence(value: unknown): string {
  if (!isErrorObject(value)) {
    if (value instanceof Error) return value.message;
    return textOf(value);
  }
  const text = objectSentence(value);
  if (text !== "") return text;
  return sentence(kindWords(value)) || textOf(value);
}

/** The sentence of a failed key check (`save_databento_key`): as errorSentence, except that
 *  Databento limiting requests, being unavailable or out of reach reads as what happened
 *  to the one request of the check, not as a load that retried three times and cached
 *  days. */
export function keyCheckSentence(value: unknown): string {
  if (isErrorObject(value) && value.error === "databento" && isErrorObject(value.detail)) {
    const { error, detail } = value.detail;
    const status = memberText(detail, "status");
    if (error === "api" && LIMITED_STATUSES.has(Number(status))) {
      return `Databento is limiting requests or unavailable (${status}). Wait a moment and save the key again.`;
    }
    if (error === "unreachable") return databentoUnreachable(detail);
  }
  return errorSentence(value);
}
