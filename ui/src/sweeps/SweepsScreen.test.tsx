// @vitest-environment happy-dom
// Which run the screen sends: on the loaded chain while the shell holds one at the moment of
// the run, else on a generated chain, always the edited strategy as it stands with the
// drafts' axes. The commands are stubbed to see what is sent; the user flows run against
// the real back end in the browser tests.
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { demoStrategy } from "../../test/fixtures";
import { rootForEachTest } from "../../test/root";
import type { ChainSummary, StrategySpec } from "../lib/types";

const commands = vi.hoisted(() => ({
  defaultSweep: vi.fn(),
  runLoadedSweep: vi.fn(),
  runSyntheticSweep: vi.fn(),
  exportSweepCsv: vi.fn(),
}));
vi.mock("../lib/commands", () => commands);

import { SweepsScreen } from "./SweepsScreen";

const AXES = [
  { axis: "profit_target_pct", values: [25, 50, 75] },
  { axis: "stop_loss_pct", values: [100, null] },
];
const chain: ChainSummary = {
  option_root: "SPXW",
  underlying: "SPX",
  bars: 0,
  quotes: 0,
  expiries: 0,
  first: null,
  last: null,
  spot: null,
  source: { pulled_from: null, days_cached: 0, days_pulled: 0 },
};

beforeEach(() => {
  for (const f of Object.values(commands)) f.mockReset().mockReturnValue(new Promise(() => {}));
  commands.defaultSweep.mockResolvedValue({ base: demoStrategy(), axes: AXES });
});
const root = rootForEachTest();
const show = (spec: StrategySpec | null, loaded: ChainSummary | null) =>
  root.render(<SweepsScreen spec={spec} chain={loaded} />);
const runButton = () => root.host().querySelector<HTMLButtonElement>(".strip-head .run")!;

describe("a sweep's run", () => {
  it("goes to the loaded chain while one is loaded, else to a generated one", async () => {
    const spec = demoStrategy();
    await show(spec, null);
    expect(runButton().textContent).toBe("Run 6 combinations");
    await act(async () => runButton().click());
    expect(commands.runSyntheticSweep).toHaveBeenCalledWith({ base: spec, axes: AXES });
    expect(commands.runLoadedSweep).not.toHaveBeenCalled();

    commands.runSyntheticSweep.mockReset();
    await show(spec, chain);
    // The first run still waits for its answer.
    expect(runButton().textContent).toBe("Running…");
    expect(runButton().disabled).toBe(true);
  });

  it("sends the strategy as edited to the loaded chain", async () => {
    const spec = { ...demoStrategy(), name: "edited" };
    await show(spec, chain);
    await act(async () => runButton().click());
    expect(commands.runLoadedSweep).toHaveBeenCalledWith({ base: spec, axes: AXES });
    expect(commands.runSyntheticSweep).not.toHaveBeenCalled();
  });

  it("is not sent with a field the run refuses, unless an axis sweeps that field", async () => {
    const base = demoStrategy();
    // The default axes sweep both percentages, so a stop loss of -5 is never used.
    const swept = { ...base, exit: { ...base.exit, stop_loss_pct: -5 } };
    await show(swept, null);
    expect(runButton().disabled).toBe(false);
    expect(root.host().querySelector("p.error")).toBeNull();
    const late = { ...base, exit: { ...base.exit, time_et: "25:00" } };
    await show(late, null);
    expect(runButton().disabled).toBe(true);
    expect(root.host().querySelector("p.error")!.textContent).toBe(
      "The exit Time ET needs a time as HH:MM from 00:00 to 23:59. Correct the marked field under Strategies to run.",
    );
    await act(async () => runButton().click());
    expect(commands.runSyntheticSweep).not.toHaveBeenCalled();
  });

  it("cannot start without a strategy", async () => {
    await show(null, null);
    expect(root.host().querySelector(".strip-title")!.textContent).toBe("No strategy");
    expect(runButton().disabled).toBe(true);
  });
});
