import { describe, expect, it } from "vitest";
import type { DownloadEvent } from "./types";
import {
  INITIAL_UPDATE_STATE,
  availableText,
  downloadText,
  nextUpdateState,
  restartSentence,
  type UpdateEvent,
  type UpdateState,
} from "./update_state";

const offer = { version: "1.0.7" };
const started = (contentLength?: number | null): UpdateEvent => ({
  type: "download",
  event: { event: "Started", data: contentLength === undefined ? {} : { contentLength } },
});
const chunk = (chunkLength: number): UpdateEvent => ({ type: "download", event: { event: "Progress", data: { chunkLength } } });
const finished: UpdateEvent = { type: "download", event: { event: "Finished" } as DownloadEvent };

function run(events: UpdateEvent[], from: UpdateState = INITIAL_UPDATE_STATE): UpdateState[] {
  const states: UpdateState[] = [];
  let state = from;
  for (const e of events) states.push((state = nextUpdateState(state, e)));
  return states;
}

const downloading = (total: number | null | undefined, received = 0): UpdateState => ({
  kind: "downloading",
  offer,
  total,
  received,
});
const shown = (s: UpdateState) => (s.kind === "downloading" ? downloadText(s) : s.kind);

describe("the update state", () => {
  it("moves through a check that finds nothing, and may check again", () => {
    const states = run([{ type: "check" }, { type: "checked", offer: null }, { type: "check" }]);
    expect(states.map((s) => s.kind)).toEqual(["checking", "current", "checking"]);
    expect([availableText(INITIAL_UPDATE_STATE), availableText(states[1])]).toEqual(["not checked", "up to date"]);
  });

  it("keeps naming the offered version while it downloads and once it is ready", () => {
    const states = run([
      { type: "check" },
      { type: "checked", offer },
      { type: "install" },
      started(2000),
      chunk(500),
      { type: "installed" },
    ]);
    expect(states.map(availableText)).toEqual(["not checked", "1.0.7", "1.0.7", "1.0.7", "1.0.7", "1.0.7"]);
    expect(states.at(-1)).toEqual({ kind: "ready", offer, restarting: false, error: null });
  });

  it("shows 25, 50, 75 and 100 % of 2,000 bytes in chunks of 500", () => {
    const states = run([started(2000), chunk(500), chunk(500), chunk(500), chunk(500), finished], downloading(undefined));
    expect(states.map(shown)).toEqual([
      "Downloading 0%",
      "Downloading 25%",
      "Downloading 50%",
      "Downloading 75%",
      "Downloading 100%",
      "Downloading 100%",
    ]);
  });

  it.each([
    ["before the size is known", downloading(undefined), "Downloading 0%"],
    ["halves rounding up", downloading(200, 1), "Downloading 1%"],
    ["just short of done", downloading(1000, 994), "Downloading 99%"],
    ["more than announced", downloading(1000, 1500), "Downloading 100%"],
    ["an unknown size, in bytes received", downloading(null, 3355443), "Downloading 3.2 MB"],
    ["an unknown size, nothing yet", downloading(null, 0), "Downloading 0 B"],
    ["a size of zero, in bytes", downloading(0, 700), "Downloading 700 B"],
  ])("reads %s as %s", (_, state, text) => expect(shown(state)).toBe(text));

  it("takes a missing and a null content length as an unknown size", () => {
    expect(run([started(), chunk(1536)], downloading(undefined)).map(shown)).toEqual([
      "Downloading 0 B",
      "Downloading 1.5 KB",
    ]);
    expect(run([started(null)], downloading(undefined)).map(shown)).toEqual(["Downloading 0 B"]);
  });

  it("fails a check or a download with its sentence, and starts over from there", () => {
    const failed = { type: "failed", sentence: "The package's signature does not verify." } as const;
    expect(run([{ type: "check" }, failed]).at(-1)).toEqual({ kind: "failed", sentence: failed.sentence });
    const states = run([failed, { type: "check" }], downloading(2000, 500));
    expect(states.map((s) => s.kind)).toEqual(["failed", "checking"]);
    expect(availableText(states[0])).toBe("not checked");
  });

  it("keeps the restart button after a failed restart, with the failure's sentence", () => {
    const ready: UpdateState = { kind: "ready", offer, restarting: false, error: null };
    const states = run(
      [
        { type: "restart" },
        { type: "restart" },
        { type: "restart_failed", sentence: "cannot restart: No such file or directory" },
        { type: "restart" },
      ],
      ready,
    );
    expect(states).toEqual([
      { ...ready, restarting: true },
      { ...ready, restarting: true },
      {
        ...ready,
        error: "Could not restart (No such file or directory). Quit and reopen Quandrel to finish the update.",
      },
      { ...ready, restarting: true },
    ]);
    expect(restartSentence("The page is not running inside Quandrel.")).toBe(
      "Could not restart (The page is not running inside Quandrel). Quit and reopen Quandrel to finish the update.",
    );
  });

  it.each<[string, UpdateState, UpdateEvent]>([
    ["a second check while one runs", { kind: "checking" }, { type: "check" }],
    ["a check while downloading", downloading(2000, 500), { type: "check" }],
    ["an install without an offer", { kind: "current" }, { type: "install" }],
    ["a late answer of a check", { kind: "idle" }, { type: "checked", offer }],
    ["a progress event outside a download", { kind: "current" }, chunk(500)],
    ["an install answer outside a download", { kind: "failed", sentence: "x" }, { type: "installed" }],
    ["a restart before the update is ready", { kind: "available", offer }, { type: "restart" }],
  ])("ignores %s", (_, state, event) => expect(nextUpdateState(state, event)).toBe(state));
});
