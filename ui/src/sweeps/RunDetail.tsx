import { runDetail } from "../lib/sweep_rows";
import type { SweepResult, SweepRun } from "../lib/types";

/** One run in two lines: its axis values, then its statistics. */
export function RunDetail({ result, run }: { result: SweepResult; run: SweepRun }) {
  const detail = runDetail(result, run);
  return (
    <div className="detail">
      <strong>{detail.head}</strong>
      <span className="muted">{detail.line}</span>
    </div>
  );
}
