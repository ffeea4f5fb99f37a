import { describe, expect, it } from "vitest";
import {
  addDraft,
  AXIS_KINDS,
  changeKind,
  combinationCount,
  draftMessages,
  draftsOf,
  freeLeg,
  kindIsFree,
  overLimitText,
  runLabel,
  sweepAxes,
  type AxisDraft,
  type AxisKind,
} from "./sweep_drafts";

const draft = (axis: AxisKind, text: string, leg = 0): AxisDraft => ({ axis, leg, text });

describe("sweep drafts", () => {
  it("start from the default sweep as typed text and count its 12 combinations", () => {
    const drafts = draftsOf([
      { axis: "profit_target_pct", values: [25, 50, 75] },
      { axis: "stop_loss_pct", values: [100, 150, 200, 300] },
    ]);
    expect(drafts).toEqual([draft("profit_target_pct", "25, 50, 75"), draft("stop_loss_pct", "100, 150, 200, 300")]);
    expect(draftMessages(drafts)).toEqual([null, null]);
    expect(runLabel(drafts)).toBe("Run 12 combinations");
    expect(draftsOf([{ axis: "exit_time", values: ["15:45", null] }, { axis: "leg_strike", leg: 2, values: [0.1, 0.16] }])).toEqual([
      draft("exit_time", "15:45, off"),
      draft("leg_strike", "0.1, 0.16", 2),
    ]);
  });

  it.each<[AxisDraft[], (string | null)[]]>([
    [[draft("entry_dte", " , ")], ["enter at least one value"]],
    [[draft("entry_dte", "0, off")], ["cannot read off, use whole numbers 0 or more"]],
    [[draft("max_days_in_trade", "OFF, 3")], [null]],
    [[draft("contracts", "1,000")], ["cannot read 000, use whole numbers 1 or more"]],
    [[draft("entry_dte", "1,000")], [null]],
    // Of two drafts of one rule the later is told; a leg's strike is one rule per leg.
    [
      [draft("contracts", "1"), draft("entry_dte", "0"), draft("contracts", "")],
      [null, null, "axis 1 already sweeps this rule"],
    ],
    [[draft("leg_strike", "0.1", 0), draft("leg_strike", "0.2", 1)], [null, null]],
    [[draft("leg_strike", "0.1", 1), draft("leg_strike", "x", 1)], [null, "axis 1 already sweeps this rule"]],
    // Both sizing kinds set the one sizing: the later would change nothing.
    [[draft("percent_of_capital", "5, 25"), draft("contracts", "1, 5")], [null, "axis 1 already sweeps this rule"]],
    [[draft("entry_dte", "5000000000")], ["cannot use 5000000000, use at most 4,294,967,295"]],
  ])("%j read %j", (drafts, messages) => expect(draftMessages(drafts)).toEqual(messages));

  it("convert into the engine's axes, members in its order, empty drafts left out", () => {
    const axes = sweepAxes([
      draft("entry_dte", "0, 1.0, +7"),
      draft("entry_time", "9:35, 10:00"),
      draft("profit_target_pct", "25, Off"),
      draft("exit_time", "15:45, none"),
      draft("leg_strike", ".10, -5.", 3),
      draft("contracts", ""),
    ]);
    expect(JSON.stringify(axes)).toBe(
      JSON.stringify([
        { axis: "entry_dte", values: [0, 1, 7] },
        { axis: "entry_time", values: ["9:35", "10:00"] },
        { axis: "profit_target_pct", values: [25, null] },
        { axis: "exit_time", values: ["15:45", null] },
        { axis: "leg_strike", leg: 3, values: [0.1, -5] },
      ]),
    );
    expect(combinationCount(axes)).toBe(3 * 2 * 2 * 2 * 2);
    expect(combinationCount([])).toBe(1);
  });

  it.each<[AxisDraft[], string, string | null]>([
    [[], "Run sweep", null],
    [[draft("contracts", "1")], "Run 1 combination", null],
    [[draft("contracts", "")], "Run 1 combination", null],
    [[draft("entry_dte", Array.from({ length: 100 }, (_, i) => i).join(",")), draft("contracts", Array.from({ length: 100 }, (_, i) => i + 1).join(","))], "Run 10,000 combinations", null],
    [
      [draft("entry_dte", Array.from({ length: 10001 }, (_, i) => i).join(","))],
      "Run 10,001 combinations",
      "10,001 combinations is over the 10,000 limit. Remove values or an axis to run the sweep.",
    ],
  ])("%#: the run reads %j, over the limit %j", (drafts, label, over) => {
    expect(runLabel(drafts)).toBe(label);
    expect(overLimitText(combinationCount(sweepAxes(drafts)))).toBe(over);
  });

  it("offer a rule only while no other draft sweeps it, and a leg's strike per leg", () => {
    const drafts = [draft("entry_dte", "0"), draft("leg_strike", "0.1", 0), draft("leg_strike", "0.2", 2)];
    expect(kindIsFree(drafts, "entry_dte", 4)).toBe(false);
    expect(kindIsFree(drafts, "entry_dte", 4, 0)).toBe(true); // its own kind
    expect(kindIsFree(drafts, "leg_strike", 4)).toBe(true);
    expect(kindIsFree(drafts, "leg_strike", 2)).toBe(false);
    expect(kindIsFree([], "leg_strike", 0)).toBe(false); // no strategy yet
    const sized = [draft("contracts", "1, 5"), draft("entry_dte", "0")];
    expect(kindIsFree(sized, "percent_of_capital", 4)).toBe(false);
    expect(kindIsFree(sized, "percent_of_capital", 4, 0)).toBe(true); // in place of contracts
    expect(kindIsFree(sized, "percent_of_capital", 4, 1)).toBe(false);
    expect(freeLeg(drafts, 4)).toBe(1);
    expect(freeLeg(drafts, 4, 1)).toBe(0);
    expect(freeLeg(drafts, 1)).toBe(0); // every leg taken
  });

  it("add the first free rule, and change a draft's rule keeping its text", () => {
    expect(addDraft([], 4)).toEqual([draft("entry_dte", "")]);
    const all = AXIS_KINDS.filter(([k]) => k !== "leg_strike" && k !== "percent_of_capital").map(([k]) => draft(k, "1"));
    expect(addDraft(all, 2).slice(-1)).toEqual([draft("leg_strike", "", 0)]);
    const twoLegs = addDraft(addDraft(all, 2), 2);
    expect(twoLegs.slice(-1)).toEqual([draft("leg_strike", "", 1)]);
    expect(addDraft(twoLegs, 2)).toEqual(twoLegs); // nothing free: "Add axis" is disabled
    expect(addDraft(all, 0)).toEqual(all); // no strategy: no leg to sweep

    const drafts = [draft("leg_strike", "0.1", 0), draft("contracts", "1, 2", 3)];
    expect(changeKind(drafts, 1, "leg_strike", 4)[1]).toEqual(draft("leg_strike", "1, 2", 1));
    expect(changeKind(drafts, 0, "entry_dte", 4)[0]).toEqual(draft("entry_dte", "0.1", 0));
  });
});
