// The facts the screens' header strips show: the loaded chain's (Backtests, Sweeps, Data),
// with the text that says where its days came from, and the edited strategy's (Backtests).

import type { ChainSummary, LoadSource, StrategySpec } from "./types";
import { formatCount, frequencyText, isoDate, sizingText } from "./format";

export interface FactText {
  label: string;
  value: string;
}

/** "all from cache", "downloaded via Terminal v3", "12 cached, 3 via Databento". */
export function sourceText(source: LoadSource): string {
  const from = source.pulled_from;
  if (source.days_pulled === 0 || from === null) return "all from cache";
  const vendor = from.vendor === "theta" ? `Terminal ${from.version}` : "Databento";
  return source.days_cached === 0
    ? `downloaded via ${vendor}`
    : `${source.days_cached} cached, ${source.days_pulled} via ${vendor}`;
}

/** The days a loaded chain spans, "2024-03-04 → 2024-03-08", or "empty" without a bar. */
export function windowText(chain: ChainSummary): string {
  return chain.first !== null && chain.last !== null
    ? `${isoDate(chain.first.date)} → ${isoDate(chain.last.date)}`
    : "empty";
}

export function chainFacts(chain: ChainSummary | null): FactText[] {
  if (chain === null) return [{ label: "Data", value: "generated chain" }];
  return [
    { label: "Root", value: chain.option_root },
    { label: "Window", value: windowText(chain) },
    { label: "Bars", value: formatCount(chain.bars) },
    { label: "Source", value: sourceText(chain.source) },
  ];
}

export function strategyFacts(spec: StrategySpec): FactText[] {
  return [
    { label: "Underlying", value: spec.underlying },
    { label: "Legs", value: String(spec.legs.length) },
    { label: "DTE", value: String(spec.entry.dte) },
    { label: "Entry", value: `${frequencyText(spec.entry.frequency)}, ${spec.entry.time_et} ET` },
    { label: "Sizing", value: sizingText(spec.sizing) },
    { label: "Max open", value: String(spec.entry.max_concurrent) },
  ];
}
