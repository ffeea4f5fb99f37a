import { describe, expect, it } from "vitest";
import { errorSentence, keyCheckSentence } from "./errors";

const theta = (error: string, detail?: unknown) => ({ error: "theta", detail: { error, detail } });
const databento = (error: string, detail?: unknown) => ({ error: "databento", detail: { error, detail } });
const store = (error: string, detail?: unknown) => ({ error: "store", detail: { error, detail } });
const api = (status: number, name: string, message: string) => theta("api", { message, name, status });
const dbApi = (status: number, detail: string) => databento("api", { detail, status });

// Every row of the error-text table, with the back end's own wire forms as inputs.
const CASES: [string, unknown, string][] = [
  ["no chain", { error: "no_chain" }, "No chain is loaded. Load one under Data first."],
  [
    "no source",
    { error: "no_source" },
    "Some days in this window are not in the cache, and Cached only downloads nothing. Pick a vendor under Source to fetch them.",
  ],
  [
    "cancelled",
    { error: "cancelled" },
    "Load stopped. Days already downloaded stay cached, so loading this window again resumes.",
  ],
  ["request", { detail: "end date precedes start date", error: "request" }, "End date precedes start date."],
  ["save", { detail: "Permission denied (os error 13)", error: "save" }, "Could not save the file (Permission denied (os error 13))."],
  ["internal", { detail: "task panicked", error: "internal" }, "Internal error (task panicked)."],
  [
    "underlying mismatch",
    { detail: "the strategy trades QQQ but the loaded chain is SPX (SPXW)", error: "underlying_mismatch" },
    "Underlying mismatch (the strategy trades QQQ but the loaded chain is SPX (SPXW)).",
  ],

  // Theta family.
  [
    "theta unreachable, time-out",
    theta("unreachable", { cause: "timeout: no answer in 900 s", url: "http://127.0.0.1:25503/v3/x" }),
    "The Theta Terminal took too long to answer http://127.0.0.1:25503/v3/x (timeout: no answer in 900 s). Days already pulled are cached, so load again to resume.",
  ],
  [
    "theta unreachable, refused",
    theta("unreachable", { cause: "Connection refused", url: "http://127.0.0.1:25503/v3/x" }),
    "No Theta Terminal answered at http://127.0.0.1:25503/v3/x (Connection refused). Start the Terminal and press Check again.",
  ],
  [
    "theta unreachable, Timeout in capitals is no time-out",
    theta("unreachable", { cause: "Timeout was reached", url: "u" }),
    "No Theta Terminal answered at u (Timeout was reached). Start the Terminal and press Check again.",
  ],
  [
    "theta OS_LIMIT with an empty message",
    api(429, "OS_LIMIT", ""),
    "The Theta Terminal is limiting requests. Wait a moment and load again (429 OS_LIMIT).",
  ],
  [
    "theta name not in the table, message trimmed",
    api(570, "BRAND_NEW", "  try later \n"),
    "The Theta Terminal refused the request (570 BRAND_NEW). try later",
  ],
  ["theta PERMISSION", api(403, "PERMISSION", ""), "Your ThetaData subscription does not include this data (403 PERMISSION)."],
  ["theta NO_IMPL", api(404, "NO_IMPL", ""), "The Theta Terminal does not support this request (404 NO_IMPL)."],
  ["theta GENERAL", api(500, "GENERAL", "x"), "The Theta Terminal reported a general error (500 GENERAL). x"],
  ["theta NO_DATA", api(472, "NO_DATA", ""), "The Theta Terminal has no data for this request (472 NO_DATA)."],
  ["theta INVALID_PARAMS", api(476, "INVALID_PARAMS", ""), "The Theta Terminal rejected the request parameters (476 INVALID_PARAMS)."],
  ["theta DISCONNECTED", api(477, "DISCONNECTED", ""), "The Theta Terminal has lost its connection to ThetaData (477 DISCONNECTED)."],
  ["theta TERMINAL_PARSE", api(478, "TERMINAL_PARSE", ""), "The Theta Terminal could not parse the request (478 TERMINAL_PARSE)."],
  ["theta WRONG_IP", api(474, "WRONG_IP", ""), "ThetaData refused the request from this IP address (474 WRONG_IP)."],
  ["theta NO_PAGE_FOUND", api(471, "NO_PAGE_FOUND", ""), "The Theta Terminal lost the next page of a paged answer (471 NO_PAGE_FOUND)."],
  [
    "theta LARGE_REQUEST",
    api(413, "LARGE_REQUEST", ""),
    "The request is too large for the Theta Terminal. Load a shorter window or a lower Max DTE (413 LARGE_REQUEST).",
  ],
  [
    "theta SERVER_STARTING",
    api(571, "SERVER_STARTING", ""),
    "ThetaData's servers are still starting. Wait a minute and load again (571 SERVER_STARTING).",
  ],
  ["theta UNCAUGHT_ERROR", api(570, "UNCAUGHT_ERROR", ""), "The Theta Terminal hit an internal error (570 UNCAUGHT_ERROR)."],
  ["theta name that is a prototype member", api(500, "constructor", ""), "The Theta Terminal refused the request (500 constructor)."],
  ["theta parse", theta("parse", "expected a header line"), "Could not read the Theta Terminal's response (expected a header line)."],
  ["theta request", theta("request", "root is empty"), "Root is empty."],

  // Databento family.
  [
    "databento unreachable",
    databento("unreachable", { cause: "Could not resolve host", url: "https://hist.databento.com/v0/x" }),
    "Could not reach Databento at https://hist.databento.com/v0/x (Could not resolve host). Check the network connection. Days already downloaded stay cached.",
  ],
  ["databento 401", dbApi(401, "bad key"), "Databento did not recognise this API key. Check the key and save it again."],
  [
    "databento 403 without a detail",
    dbApi(403, "  "),
    "This API key is not entitled to OPRA.PILLAR. Accept the OPRA licence in your Databento account, then save the key again.",
  ],
  [
    "databento 403 with a detail",
    dbApi(403, " License not accepted "),
    "This API key is not entitled to OPRA.PILLAR. Accept the OPRA licence in your Databento account, then save the key again. Databento answered 403. License not accepted",
  ],
  ...[429, 502, 503, 504].map((status): [string, unknown, string] => [
    `databento ${status}`,
    dbApi(status, "slow down"),
    `Databento kept limiting requests or was unavailable (${status}) for longer than a load waits. Try again later: days already downloaded stay cached.`,
  ]),
  ["databento 500 with a detail", dbApi(500, "Service down"), "Databento answered 500. Service down"],
  ["databento 500 without a detail", dbApi(500, ""), "Databento answered 500."],
  ["databento parse", databento("parse", "not a JSON array"), "Could not read Databento's response (not a JSON array)."],
  ["databento request", databento("request", "no key"), "No key."],

  // Store family.
  [
    "store io",
    store("io", { cause: "Permission denied (os error 13)", path: "/c/SPXW/5/x.parquet" }),
    "Cannot read or write /c/SPXW/5/x.parquet (Permission denied (os error 13)).",
  ],
  [
    "store format",
    store("format", { cause: "bad magic", path: "/c/x.parquet" }),
    "/c/x.parquet is not a readable cache file (bad magic).",
  ],
  ["store key", store("key", "interval 7 is not allowed"), "Invalid cache key (interval 7 is not allowed)."],
  [
    "store memory",
    store("memory", { cause: "out of memory", path: "/c/SPXW/1m" }),
    "Quandrel ran short of memory while reading /c/SPXW/1m (out of memory). Nothing in the cache was changed. Close other programs or load fewer days, then try again.",
  ],

  // Backtest and sweep families, nested as a run on loaded history answers them.
  ["backtest no legs", { detail: { error: "no_legs" }, error: "backtest" }, "The strategy has no legs."],
  ["backtest zero size", { detail: { error: "zero_size" }, error: "backtest" }, "Position size is zero."],
  [
    "backtest zero max concurrent",
    { detail: { error: "zero_max_concurrent" }, error: "backtest" },
    "Max concurrent positions is zero.",
  ],
  ["backtest no data", { detail: { error: "no_data" }, error: "backtest" }, "No market data in the backtest range."],
  [
    "backtest bad time",
    { detail: { detail: "9:3x", error: "bad_time" }, error: "backtest" },
    'Expected a time as HH:MM, got "9:3x".',
  ],
  [
    "sweep empty axis",
    { detail: { detail: "leg 2 strike", error: "empty_axis" }, error: "sweep" },
    "Leg 2 strike has no values.",
  ],
  [
    "sweep leg out of range, counted from 1",
    { detail: { detail: 2, error: "leg_out_of_range" }, error: "sweep" },
    "The strategy has no leg 3.",
  ],
  [
    "sweep too many combinations",
    { detail: { detail: 12000, error: "too_many_combinations" }, error: "sweep" },
    "12,000 combinations exceeds the 10,000 limit.",
  ],
  [
    "sweep holding a backtest error",
    { detail: { detail: { detail: "25:00", error: "bad_time" }, error: "backtest" }, error: "sweep" },
    'Expected a time as HH:MM, got "25:00".',
  ],
  [
    "sweep holding a backtest error of an unknown kind",
    { detail: { detail: { error: "brand_new" }, error: "backtest" }, error: "sweep" },
    "Brand new.",
  ],

  // The synthetic runs answer the engine's kinds bare; they read as under their family.
  ["bare no legs", { error: "no_legs" }, "The strategy has no legs."],
  ["bare zero size", { error: "zero_size" }, "Position size is zero."],
  ["bare zero max concurrent", { error: "zero_max_concurrent" }, "Max concurrent positions is zero."],
  ["bare no data", { error: "no_data" }, "No market data in the backtest range."],
  ["bare bad time", { detail: "9:3x", error: "bad_time" }, 'Expected a time as HH:MM, got "9:3x".'],
  ["bare empty axis", { detail: "entry DTE", error: "empty_axis" }, "Entry DTE has no values."],
  ["bare leg out of range", { detail: 2, error: "leg_out_of_range" }, "The strategy has no leg 3."],
  ["bare too many combinations", { detail: 12000, error: "too_many_combinations" }, "12,000 combinations exceeds the 10,000 limit."],
  [
    "bare backtest inside a synthetic sweep",
    { detail: { error: "no_legs" }, error: "backtest" },
    "The strategy has no legs.",
  ],

  // Library and settings files.
  ["library unnamed", { detail: { error: "unnamed" }, error: "library" }, "A strategy needs a name to be saved under."],
  [
    "library malformed",
    { detail: { detail: "expected value at line 1 column 1", error: "malformed" }, error: "library" },
    "strategies.json is not readable as strategies (expected value at line 1 column 1).",
  ],
  [
    "library io",
    { detail: { detail: "no space left on device (os error 28)", error: "io" }, error: "library" },
    "No space left on device (os error 28).",
  ],
  [
    "settings malformed",
    { detail: { detail: "trailing characters at line 3 column 2", error: "malformed" }, error: "settings" },
    "data-settings.json is not readable as settings (trailing characters at line 3 column 2).",
  ],
  [
    "settings io",
    { detail: { detail: "failed to write whole buffer", error: "io" }, error: "settings" },
    "Failed to write whole buffer.",
  ],
  [
    "library too large",
    {
      detail: { detail: { limit: 67108864, path: "/h/q/strategies.json", size: 1073741824 }, error: "too_large" },
      error: "library",
    },
    "/h/q/strategies.json is 1.0 GB, larger than the 64 MB Quandrel reads as strategies, so it was left as it is. Move it out of its folder (Quandrel then starts without it) or make it smaller, then try again.",
  ],
  [
    "settings too large",
    {
      detail: { detail: { limit: 1048576, path: "/h/q/data-settings.json", size: 1572864 }, error: "too_large" },
      error: "settings",
    },
    "/h/q/data-settings.json is 1.5 MB, larger than the 1.0 MB Quandrel reads as settings, so it was left as it is. Move it out of its folder (Quandrel then starts without it) or make it smaller, then try again.",
  ],
  [
    "too large without its sizes",
    { detail: { detail: { path: "/h/q/strategies.json" }, error: "too_large" }, error: "library" },
    "Too large (/h/q/strategies.json).",
  ],

  // The fallback.
  ["unknown kind with an object detail", { detail: { a: 1, b: null }, error: "foo_bar" }, "Foo bar (1)."],
  ["unknown kind without detail", { error: "foo_bar" }, "Foo bar."],
  ["unknown kind with a null detail", { detail: null, error: "foo_bar" }, "Foo bar."],
  ["unknown kind with an object of objects", { detail: { a: { b: 1 } }, error: "foo_bar" }, "Foo bar."],
  ["unknown kind with a text detail", { detail: "x y", error: "foo_bar" }, "Foo bar (x y)."],
  ["unknown kind with an error detail", { detail: { error: "baz" }, error: "foo_bar" }, "Foo bar. Baz."],
  ["family kind whose detail is no error object", { detail: "gone", error: "theta" }, "Theta (gone)."],
  ["inner kind the family does not list", theta("brand_new", { a: 7 }), "Brand new (7)."],
  ["leg out of range that is no number", { detail: "x", error: "leg_out_of_range" }, "Leg out of range (x)."],

  // An empty sentence shows the kind.
  ["request with an empty text", { detail: "", error: "request" }, "Request."],
  ["library io with an empty text", { detail: { detail: " ", error: "io" }, error: "library" }, "Library."],

  // Plain failures.
  ["the host's text refusal, unchanged", "missing required key spec", "missing required key spec"],
  ["an error of the page", new TypeError("x is undefined"), "x is undefined"],
  ["an unknown shape", { code: 5 }, '{"code":5}'],
  ["a number", 42, "42"],
];

describe("errorSentence", () => {
  it.each(CASES)("%s", (_, value, expected) => {
    expect(errorSentence(value)).toBe(expected);
  });

  it("never yields markup from a vendor text: it is returned as plain text", () => {
    expect(errorSentence(dbApi(500, "<b>x</b>"))).toBe("Databento answered 500. <b>x</b>");
  });
});

describe("keyCheckSentence", () => {
  it.each([429, 502, 503, 504])("words Databento's %d as the check's one request", (status) => {
    expect(keyCheckSentence(dbApi(status, "slow down"))).toBe(
      `Databento is limiting requests or unavailable (${status}). Wait a moment and save the key again.`,
    );
  });

  it("leaves a load's cached days out of an unreachable Databento", () => {
    const unreachable = databento("unreachable", {
      cause: "Connection refused",
      url: "https://hist.databento.com/v0/metadata.list_datasets",
    });
    expect(keyCheckSentence(unreachable)).toBe(
      "Could not reach Databento at https://hist.databento.com/v0/metadata.list_datasets (Connection refused). Check the network connection.",
    );
  });

  it.each([
    dbApi(401, ""),
    dbApi(403, "License not accepted"),
    dbApi(500, "Service down"),
    databento("parse", "not a JSON array"),
    { error: "settings", detail: { error: "io", detail: "permission denied" } },
    "missing required key key",
  ])("reads every other failure as errorSentence does: %j", (value) => {
    expect(keyCheckSentence(value)).toBe(errorSentence(value));
  });

  it("says that a key cannot be kept where no keyring runs", () => {
    const noKeyring = {
      error: "settings",
      detail: { error: "io", detail: "no keyring (Secret Service) is running, so the key cannot be saved" },
    };
    expect(keyCheckSentence(noKeyring)).toBe("No keyring (Secret Service) is running, so the key cannot be saved.");
  });
});

describe("a load's own refusals", () => {
  // 2024-03-04 is day 19786.
  const noQuotes = (start: unknown, end: unknown) => ({ detail: { end, option_root: "SPXQ", start }, error: "no_quotes" });
  const memory = (needed: unknown, available: unknown) => ({
    detail: { available_bytes: available, needed_bytes: needed },
    error: "memory",
  });
  it.each<[string, unknown, string]>([
    [
      "no quotes in a window",
      noQuotes(19786, 19787),
      "SPXQ has no quotes from 2024-03-04 to 2024-03-05. Check the option root and the dates.",
    ],
    ["no quotes on one day", noQuotes(19786, 19786), "SPXQ has no quotes on 2024-03-04. Check the option root and the dates."],
    ["no quotes without its days", noQuotes(null, "x"), "No quotes (x, SPXQ)."],
    ["no quotes without its root", { detail: { end: 19786, start: 19786 }, error: "no_quotes" }, "No quotes (19786, 19786)."],
    [
      "memory, the need rounded up and what is free rounded down",
      memory(13_200_000_000, 9_870_000_000),
      "This window needs about 14 GB of memory and 9.8 GB is free. Load fewer days or a lower Max DTE.",
    ],
    [
      "memory a little short",
      memory(1_000_000_001, 999_999_999),
      "This window needs about 1.1 GB of memory and 999 MB is free. Load fewer days or a lower Max DTE.",
    ],
    ["memory without its figures", memory("lots", 1), "Memory (1, lots)."],
  ])("%s", (_, value, expected) => expect(errorSentence(value)).toBe(expected));
});
