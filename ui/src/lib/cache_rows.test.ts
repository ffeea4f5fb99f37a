import { describe, expect, it } from "vitest";
import { cacheRow, cacheTotal, sameSeries } from "./cache_rows";
import { chainDetail } from "./chain_detail";
import type { ChainSummary, SeriesUsage } from "./types";

function usage(option_root: string, interval_minutes: number, more: Partial<SeriesUsage> = {}): SeriesUsage {
  return {
    key: { option_root, interval_minutes },
    underlying: "SPX",
    days: 5,
    trading_days: 4,
    bars: 1560,
    quotes: 90000,
    first: 20000,
    last: 20006,
    bytes: 1536,
    ...more,
  };
}

describe("the cache table", () => {
  it("writes a series' row, with grouped counts", () => {
    expect(cacheRow(usage("SPXW", 1, { trading_days: 1250, bars: 487500, bytes: 3 * 1024 ** 2 }))).toEqual({
      series: "SPXW · 1 min",
      covered: "2024-10-04 → 2024-10-10",
      days: "1,250",
      bars: "487,500",
      onDisk: "3.0 MB",
    });
  });

  it("calls a series without a bar empty", () => {
    const row = cacheRow(usage("SPY", 5, { trading_days: 0, bars: 0, first: null, last: null, bytes: 512 }));
    expect([row.covered, row.days, row.bars, row.onDisk]).toEqual(["empty", "0", "0", "512 B"]);
  });

  it("totals the series in its head, and has no total when empty", () => {
    expect(cacheTotal([usage("SPXW", 1, { bytes: 1024 }), usage("SPXW", 5, { bytes: 512 })])).toBe(
      "1.5 KB across 2 series",
    );
    expect(cacheTotal([])).toBeNull();
  });

  it("marks a row by root and interval", () => {
    const key = { option_root: "SPXW", interval_minutes: 5 };
    expect(sameSeries(key, { option_root: "SPXW", interval_minutes: 5 })).toBe(true);
    expect(sameSeries(key, { option_root: "SPXW", interval_minutes: 1 })).toBe(false);
    expect(sameSeries(key, { option_root: "SPX", interval_minutes: 5 })).toBe(false);
  });
});

describe("the loaded-chain detail", () => {
  const chain: ChainSummary = {
    option_root: "SPXW",
    underlying: "SPX",
    bars: 15600,
    quotes: 1000000,
    expiries: 40,
    first: { date: 20000, minute_et: 570 },
    last: { date: 20019, minute_et: 955 },
    spot: 5012.4,
    source: { pulled_from: { vendor: "theta", version: "v3" }, days_cached: 12, days_pulled: 8 },
  };

  it("says what was loaded, its hours and where its days came from", () => {
    expect(chainDetail(chain)).toEqual({
      head: "SPXW · 15,600 bars · 1,000,000 quotes",
      sub: "40 expiries on SPX, 09:30 to 15:55 ET, 12 cached, 8 via Terminal v3",
    });
  });

  it("leaves the hours out of an empty chain", () => {
    const empty = { ...chain, bars: 0, quotes: 0, expiries: 0, first: null, last: null, spot: null };
    expect(chainDetail({ ...empty, source: { pulled_from: null, days_cached: 0, days_pulled: 0 } })).toEqual({
      head: "SPXW · 0 bars · 0 quotes",
      sub: "0 expiries on SPX, all from cache",
    });
  });
});
