// The exit-reason breakdown: the trades grouped by why they closed, most frequent first.

import type { ExitReason, Trade } from "../types";
import { exitReasonText, formatShortMoney } from "../format";

export interface ExitGroup {
  reason: ExitReason;
  label: string;
  count: number;
  /** The bar's width, in percent of the track. */
  share: number;
  pnl: string;
  positive: boolean;
}

/** Groups in order of count, largest first, ties in order of first occurrence; empty when
 *  there are no trades. */
export function exitGroups(trades: readonly Pick<Trade, "reason" | "pnl">[]): ExitGroup[] {
  const groups = new Map<ExitReason, { count: number; pnl: number }>();
  for (const t of trades) {
    const g = groups.get(t.reason) ?? { count: 0, pnl: 0 };
    g.count += 1;
    g.pnl += t.pnl;
    groups.set(t.reason, g);
  }
  const ordered = [...groups].sort((a, b) => b[1].count - a[1].count);
  const most = ordered.length > 0 ? ordered[0][1].count : 0;
  return ordered.map(([reason, g]) => ({
    reason,
    label: exitReasonText(reason),
    count: g.count,
    share: (g.count / most) * 100,
    pnl: formatShortMoney(g.pnl),
    positive: g.pnl >= 0,
  }));
}
