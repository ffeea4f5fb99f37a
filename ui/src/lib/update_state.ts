// The updates block of the Settings screen as a state machine: what the check, the
// download and the restart have answered so far, and the texts the block shows for it.
// An offered update is kept while it downloads and once it is ready, so the "Available"
// row goes on naming it; a download of unknown size counts its bytes instead of showing a
// percentage that cannot move; a restart that fails says so and keeps its button.

import { formatBytes } from "./format";
import type { DownloadEvent, UpdateOffer } from "./types";

export type UpdateState =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "current" }
  | { kind: "available"; offer: UpdateOffer }
  /** `total` is undefined until "Started", null when the size is not announced. */
  | { kind: "downloading"; offer: UpdateOffer; total: number | null | undefined; received: number }
  /** `restarting` while the restart request is pending; `error` the last one's failure. */
  | { kind: "ready"; offer: UpdateOffer; restarting: boolean; error: string | null }
  | { kind: "failed"; sentence: string };

export type UpdateEvent =
  | { type: "check" }
  | { type: "checked"; offer: UpdateOffer | null }
  | { type: "install" }
  | { type: "download"; event: DownloadEvent }
  | { type: "installed" }
  | { type: "failed"; sentence: string }
  | { type: "restart" }
  | { type: "restart_failed"; sentence: string };

export const INITIAL_UPDATE_STATE: UpdateState = { kind: "idle" };

/** The next state; an event that does not apply to the current state changes nothing. */
export function nextUpdateState(state: UpdateState, event: UpdateEvent): UpdateState {
  switch (event.type) {
    case "check":
      return state.kind === "idle" || state.kind === "current" || state.kind === "failed"
        ? { kind: "checking" }
        : state;
    case "checked":
      if (state.kind !== "checking") return state;
      return event.offer === null ? { kind: "current" } : { kind: "available", offer: event.offer };
    case "install":
      return state.kind === "available"
        ? { kind: "downloading", offer: state.offer, total: undefined, received: 0 }
        : state;
    case "download":
      return state.kind === "downloading" ? downloaded(state, event.event) : state;
    case "installed":
      return state.kind === "downloading"
        ? { kind: "ready", offer: state.offer, restarting: false, error: null }
        : state;
    case "failed":
      return state.kind === "checking" || state.kind === "downloading"
        ? { kind: "failed", sentence: event.sentence }
        : state;
    case "restart":
      return state.kind === "ready" && !state.restarting ? { ...state, restarting: true, error: null } : state;
    case "restart_failed":
      return state.kind === "ready" ? { ...state, restarting: false, error: restartSentence(event.sentence) } : state;
  }
}

type Downloading = Extract<UpdateState, { kind: "downloading" }>;

function downloaded(state: Downloading, event: DownloadEvent): Downloading {
  switch (event.event) {
    case "Started":
      return { ...state, total: event.data.contentLength ?? null, received: 0 };
    case "Progress":
      return { ...state, received: state.received + event.data.chunkLength };
    case "Finished":
      return state;
  }
}

/** The whole percentage received (halves up), never past 100; null when the size is not
 *  known, so there is no percentage to show. */
export function downloadPercent(state: Downloading): number | null {
  if (state.total === undefined) return 0;
  if (state.total === null || !(state.total > 0)) return null;
  return Math.min(100, Math.round((state.received / state.total) * 100));
}

/** "Downloading 25%", or "Downloading 3.2 MB" for a package of unknown size. */
export function downloadText(state: Downloading): string {
  const percent = downloadPercent(state);
  return `Downloading ${percent === null ? formatBytes(state.received) : `${percent}%`}`;
}

/** The "Available" row: the offered version from the offer until the restart, "up to
 *  date" after a check that found nothing, "not checked" otherwise. */
export function availableText(state: UpdateState): string {
  switch (state.kind) {
    case "available":
    case "downloading":
    case "ready":
      return state.offer.version;
    case "current":
      return "up to date";
    default:
      return "not checked";
  }
}

const RESTART_REFUSAL = "cannot restart: ";

/** The sentence of a failed restart (the host answers "cannot restart: <cause>"; a failure
 *  of the page is a sentence of its own, which loses its full stop inside the brackets). */
export function restartSentence(failure: string): string {
  const cause = failure.startsWith(RESTART_REFUSAL) ? failure.slice(RESTART_REFUSAL.length) : failure;
  return `Could not restart (${cause.trim().replace(/\.$/, "")}). Quit and reopen Quandrel to finish the update.`;
}
