import { memo, useMemo } from "react";
import { resultCharts, viewTitle, VIEWS, type View } from "../lib/charts/result_charts";
import type { BacktestResult } from "../lib/types";
import {
  Block,
  ChoiceSelect,
  DistributionChart,
  DrawdownChart,
  EquityChart,
  ExitReasons,
  MonthlyReturns,
} from "../pieces";

/** The block of the chosen view: its title, the view select and the chart. Each view's
 *  geometry is worked out once per result. */
export const ResultView = memo(function ResultView({
  result,
  view,
  onView,
}: {
  result: BacktestResult;
  view: View;
  onView: (view: View) => void;
}) {
  const charts = useMemo(() => resultCharts(result), [result]);
  return (
    <Block
      title={viewTitle(view)}
      aside={
        <label className="field inline">
          <span className="muted">View</span>
          <ChoiceSelect value={view} choices={VIEWS} onChange={onView} />
        </label>
      }
    >
      {view === "equity" && <EquityChart chart={charts.equity()} />}
      {view === "drawdown" && <DrawdownChart chart={charts.drawdown()} />}
      {view === "monthly" && <MonthlyReturns rows={charts.monthly()} />}
      {view === "distribution" && <DistributionChart chart={charts.distribution()} />}
      {view === "exits" && <ExitReasons groups={charts.exits()} />}
    </Block>
  );
});
