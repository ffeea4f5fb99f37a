// The engine's self-check on the Settings screen: one textbook contract priced by the
// engine, and the rows that show its price, delta and daily theta.

import { formatFixed } from "./format";
import type { PriceRequest, PriceResult } from "./types";

/** An at-the-money call, S = K = 100, one year, 20 % volatility, 5 % rate, no dividend. */
export const REFERENCE_CONTRACT: PriceRequest = {
  option_type: "call",
  spot: 100,
  strike: 100,
  years_to_expiry: 1,
  sigma: 0.2,
  rate: 0.05,
  dividend_yield: 0,
};

const fourDecimals = (n: number | null) => (n === null ? "—" : formatFixed(n, 4));

/** The table's rows, each value with four decimals; the engine's theta is per year. */
export function selfCheckRows(result: PriceResult): [string, string][] {
  const theta = result.greeks.theta;
  return [
    ["ATM call, S=K=100, T=1y, sigma=0.20, r=5%", fourDecimals(result.price)],
    ["delta", fourDecimals(result.greeks.delta)],
    ["theta per day", fourDecimals(theta === null ? null : theta / 365)],
  ];
}
