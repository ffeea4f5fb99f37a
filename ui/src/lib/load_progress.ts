// The progress line of a running load: how full its bar is, how long the load has run, how
// long it may still take, and the one line of text that says so. The clock is the
// caller's: these take the elapsed seconds as read.

import { isoDate } from "./format";
import type { LoadProgress } from "./types";

/** How full the bar is, in percent of its track: the days done of the days to do, 0 while
 *  there is nothing to count, never past 100. */
export function progressPercent(progress: LoadProgress): number {
  if (!(progress.days_total > 0)) return 0;
  return Math.min(100, Math.max(0, (progress.days_done / progress.days_total) * 100));
}

/** The seconds the load may still take at the pace of the days done so far, or null
 *  before the first day is done. */
export function secondsLeft(progress: LoadProgress, elapsed: number): number | null {
  if (!(progress.days_done > 0)) return null;
  return (elapsed / progress.days_done) * (progress.days_total - progress.days_done);
}

/** A duration unpadded: 45s, 3m 7s, 1h 5m (59.9 s read 59s). */
export function durationText(seconds: number): string {
  const s = Math.floor(Math.max(0, seconds));
  const minutes = Math.floor(s / 60);
  if (minutes < 1) return `${s}s`;
  if (minutes < 60) return `${minutes}m ${s % 60}s`;
  return `${Math.floor(minutes / 60)}h ${minutes % 60}m`;
}

/** The line of a load reading its window back from the cache, or null while it is not:
 *  "Reading 352 days from the cache…", "Reading 1 day from the cache…". */
export function readingText(progress: LoadProgress): string | null {
  const days = progress.reading;
  if (typeof days !== "number") return null;
  return `Reading ${days} day${days === 1 ? "" : "s"} from the cache…`;
}

/** "3 of 20 days · 12s · about 1m 8s left · downloading 2024-10-04". The counts are plain
 *  numbers, without grouping. */
export function progressText(progress: LoadProgress, elapsed: number): string {
  const left = secondsLeft(progress, elapsed);
  // A rest under a second reads 0s, which is no time left to show.
  const estimate = left !== null && left >= 1 ? ` · about ${durationText(left)} left` : "";
  return (
    `${progress.days_done} of ${progress.days_total} days · ${durationText(elapsed)}${estimate}` +
    ` · downloading ${isoDate(progress.date)}`
  );
}
