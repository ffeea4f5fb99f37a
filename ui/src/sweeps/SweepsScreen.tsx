// The Sweeps screen: runs the edited strategy over a grid of parameter values, on the loaded
// chain when there is one and otherwise on a generated chain (with the back end's default
// synthetic settings), and shows every combination's outcome in the sweep results view,
// with the runs' export. The axes start as the back end's default sweep; each is checked as
// it is typed, and any message or more than 10,000 combinations keeps the sweep from
// running. The axes, the result and the view's choices stay while the screen is hidden;
// only the next successful run replaces the result. A result keeps the chain it ran on, and
// once that is no longer the chain a run would use, a line above it says so. No sweep is sent
// while the strategy holds a field a run refuses (strategy_checks.ts), unless an axis sweeps
// that field, which then replaces it in every combination.

import { useEffect, useState } from "react";
import * as commands from "../lib/commands";
import { errorSentence } from "../lib/errors";
import { chainFacts } from "../lib/facts";
import { otherChainLine, runChainOf, type Ran } from "../lib/result_chain";
import { refusedFields, refusedFieldsLine } from "../lib/strategy_checks";
import {
  addDraft,
  AXIS_KINDS,
  changeKind,
  combinationCount,
  draftMessages,
  draftsOf,
  kindIsFree,
  overLimitText,
  runLabel,
  sweepAxes,
  SWEEP_LIMIT,
  type AxisDraft,
} from "../lib/sweep_drafts";
import type { ChainSummary, StrategySpec, SweepResult } from "../lib/types";
import { Block, ErrorLine, ExportButtons, Note, Strip } from "../pieces";
import { AxisDraftRow } from "./AxisDraftRow";
import { SweepResults } from "./SweepResults";
import "./sweeps.css";

export interface SweepsProps {
  spec: StrategySpec | null;
  chain: ChainSummary | null;
}

export function SweepsScreen({ spec, chain }: SweepsProps) {
  const [drafts, setDrafts] = useState<AxisDraft[]>([]);
  const [shown, setShown] = useState<Ran<SweepResult> | null>(null);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    commands.defaultSweep().then(
      (sweep) => setDrafts(draftsOf(sweep.axes)),
      (e) => setError(errorSentence(e)),
    );
  }, []);

  const legCount = spec?.legs.length ?? 0;
  const messages = draftMessages(drafts);
  const axes = sweepAxes(drafts);
  const count = combinationCount(axes);
  const overLimit = overLimitText(count);
  const refused =
    spec === null ? null : refusedFieldsLine(refusedFields(spec).filter((f) => !axes.some((a) => a.axis === f)));
  const canRun =
    spec !== null &&
    !running &&
    refused === null &&
    drafts.length > 0 &&
    messages.every((m) => m === null) &&
    count <= SWEEP_LIMIT;

  async function run() {
    if (!canRun) return;
    setRunning(true);
    setError(null);
    const sweep = { base: spec!, axes };
    const ranOn = runChainOf(chain);
    try {
      const result = chain !== null ? await commands.runLoadedSweep(sweep) : await commands.runSyntheticSweep(sweep);
      setShown({ result, ranOn });
    } catch (e) {
      setError(errorSentence(e));
    } finally {
      setRunning(false);
    }
  }

  const edit = (position: number, change: Partial<AxisDraft>) =>
    setDrafts((d) => d.map((draft, i) => (i === position ? { ...draft, ...change } : draft)));
  const addFree = AXIS_KINDS.some(([axis]) => kindIsFree(drafts, axis, legCount));

  return (
    <div className="panel wide">
      <Strip
        title={spec === null ? "No strategy" : spec.name}
        facts={chainFacts(chain)}
        action={
          <button type="button" className="run" disabled={!canRun} onClick={() => void run()}>
            {running ? "Running…" : runLabel(drafts)}
          </button>
        }
      />
      <ErrorLine error={refused} />
      <Block
        title="Axes"
        aside={
          <button
            type="button"
            className="toggle"
            disabled={!addFree}
            onClick={() => setDrafts((d) => addDraft(d, legCount))}
          >
            Add axis
          </button>
        }
      >
        <div className="axes">
          {drafts.map((draft, i) => (
            <AxisDraftRow
              key={i}
              draft={draft}
              position={i + 1}
              legCount={legCount}
              message={messages[i]}
              kindFree={(axis) => kindIsFree(drafts, axis, legCount, i)}
              legTaken={(leg) => drafts.some((d, j) => j !== i && d.axis === "leg_strike" && d.leg === leg)}
              onKind={(axis) => setDrafts((d) => changeKind(d, i, axis, legCount))}
              onLeg={(leg) => edit(i, { leg })}
              onText={(text) => edit(i, { text })}
              onRemove={() => setDrafts((d) => d.filter((_, j) => j !== i))}
            />
          ))}
        </div>
        {drafts.length === 0 && <Note>Add an axis to start a sweep.</Note>}
        <ErrorLine error={overLimit} />
        <Note>
          Comma-separated values, and the word off sweeps a rule to nothing. Every combination runs against the
          same chain in parallel, so a wider grid costs nothing extra. Two axes draw a heatmap, any other number
          lists the runs.
        </Note>
      </Block>
      <ErrorLine error={error} />
      {shown !== null && (
        <>
          <ErrorLine error={otherChainLine(shown.ranOn, runChainOf(chain))} />
          <Block
            title="Results"
            aside={<ExportButtons exports={[{ label: "Export grid", run: () => commands.exportSweepCsv(shown.result) }]} />}
          >
            <SweepResults result={shown.result} />
          </Block>
        </>
      )}
    </div>
  );
}
