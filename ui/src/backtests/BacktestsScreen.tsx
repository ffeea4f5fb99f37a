// The Backtests screen: runs the edited strategy once, on the loaded chain when there is one
// and otherwise on a generated chain (with the back end's default synthetic settings), and
// shows the result: the statistic tiles, one of five charts and the trades, with exports.
// The result, the chosen view and the choice to list every trade stay while the screen is
// hidden; only the next successful run replaces the result. A result keeps the chain it
// ran on, and once that is no longer the chain a run would use, a line above it says so.
// No run is sent while the strategy holds a field a run refuses (strategy_checks.ts).

import { useCallback, useState } from "react";
import * as commands from "../lib/commands";
import type { View } from "../lib/charts/result_charts";
import { errorSentence } from "../lib/errors";
import { chainFacts, strategyFacts } from "../lib/facts";
import { otherChainLine, runChainOf, type Ran } from "../lib/result_chain";
import { refusedFields, refusedFieldsLine } from "../lib/strategy_checks";
import { skippedNote, tradesTitle } from "../lib/trade_rows";
import type { BacktestCsv, BacktestResult, ChainSummary, StrategySpec } from "../lib/types";
import { Block, ErrorLine, ExportButtons, FactsList, Note, Strip, type Export } from "../pieces";
import { ResultView } from "./ResultView";
import { StatTiles } from "./StatTiles";
import { TradesTable } from "./TradesTable";
import "./backtests.css";

export interface BacktestsProps {
  spec: StrategySpec | null;
  chain: ChainSummary | null;
}

const EXPORT_KINDS: readonly BacktestCsv[] = ["trades", "equity", "stats"];

function exportsOf(result: BacktestResult): Export[] {
  return EXPORT_KINDS.map((kind) => ({
    label: `Export ${kind}`,
    run: () => commands.exportBacktestCsv(kind, result),
  }));
}

export function BacktestsScreen({ spec, chain }: BacktestsProps) {
  const [view, setView] = useState<View>("equity");
  const [shown, setShown] = useState<Ran<BacktestResult> | null>(null);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [showAll, setShowAll] = useState(false);
  const onShowAll = useCallback(() => setShowAll(true), []);

  const refused = spec === null ? null : refusedFieldsLine(refusedFields(spec));

  async function run() {
    if (spec === null || refused !== null) return;
    setRunning(true);
    setError(null);
    const ranOn = runChainOf(chain);
    try {
      const result = chain !== null ? await commands.runLoadedBacktest(spec) : await commands.runSyntheticBacktest(spec);
      setShown({ result, ranOn });
    } catch (e) {
      setError(errorSentence(e));
    } finally {
      setRunning(false);
    }
  }

  const result = shown?.result ?? null;
  const otherChain = shown && otherChainLine(shown.ranOn, runChainOf(chain));
  const skipped = result === null ? null : skippedNote(result.stats.skipped_entries);
  return (
    <div className="panel wide">
      <Strip
        title={spec === null ? "No strategy" : spec.name}
        facts={chainFacts(chain)}
        action={
          <button
            type="button"
            className="run"
            disabled={running || spec === null || refused !== null}
            onClick={() => void run()}
          >
            {running ? "Running…" : "Run backtest"}
          </button>
        }
      >
        {spec !== null && <FactsList items={strategyFacts(spec)} />}
      </Strip>
      <ErrorLine error={refused} />
      <ErrorLine error={error} />
      {result === null ? (
        <Note>
          {chain !== null
            ? "Run the strategy to see how it would have traded this window."
            : "No chain is loaded, so a run uses a generated one. Load real history under Data."}
        </Note>
      ) : (
        <>
          <ErrorLine error={otherChain} />
          <StatTiles stats={result.stats} />
          <ResultView result={result} view={view} onView={setView} />
          <Block title={tradesTitle(result.trades.length)} aside={<ExportButtons exports={exportsOf(result)} />}>
            <TradesTable trades={result.trades} showAll={showAll} onShowAll={onShowAll} />
            {skipped !== null && <Note>{skipped}</Note>}
          </Block>
        </>
      )}
    </div>
  );
}
