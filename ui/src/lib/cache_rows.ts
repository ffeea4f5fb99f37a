// The texts of the cache table: one row per cached series, and the total in the block's
// head.

import { formatBytes, formatCount, isoDate } from "./format";
import type { SeriesKey, SeriesUsage } from "./types";

export interface CacheRow {
  series: string;
  covered: string;
  days: string;
  bars: string;
  onDisk: string;
}

/** "SPXW · 1 min". */
export function seriesText(key: SeriesKey): string {
  return `${key.option_root} · ${key.interval_minutes} min`;
}

export function cacheRow(usage: SeriesUsage): CacheRow {
  return {
    series: seriesText(usage.key),
    covered:
      usage.first !== null && usage.last !== null ? `${isoDate(usage.first)} → ${isoDate(usage.last)}` : "empty",
    days: formatCount(usage.trading_days),
    bars: formatCount(usage.bars),
    onDisk: formatBytes(usage.bytes),
  };
}

/** "1.5 MB across 2 series", or null for an empty cache. */
export function cacheTotal(usage: readonly SeriesUsage[]): string | null {
  if (usage.length === 0) return null;
  const bytes = usage.reduce((sum, u) => sum + u.bytes, 0);
  return `${formatBytes(bytes)} across ${usage.length} series`;
}

/** The same series: clearing one marks its row by root and interval. */
export function sameSeries(a: SeriesKey, b: SeriesKey): boolean {
  return a.option_root === b.option_root && a.interval_minutes === b.interval_minutes;
}
