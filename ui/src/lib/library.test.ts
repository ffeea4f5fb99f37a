import { describe, expect, it } from "vitest";
import { demoStrategy } from "../../test/fixtures";
import { adoptSavedName, deleteQuestion, discardQuestion, hasUnsavedChanges, savedMatch, trimName } from "./library";
import { setPart } from "./strategy_edit";
import type { StrategySpec } from "./types";

const named = (name: string): StrategySpec => ({ ...demoStrategy(), name });

describe("the library as the editor sees it", () => {
  it.each([
    ["  Condor \t", "Condor"],
    ["\u00a0\u2003Condor\u3000", "Condor"],
    ["\u0085Condor\u2028", "Condor"],
    ["\ufeffCondor", "\ufeffCondor"], // a byte-order mark is not white space
    ["Wide  condor", "Wide  condor"],
    ["   ", ""],
  ])("trims %j to %j as the library stores it", (name, trimmed) => expect(trimName(name)).toBe(trimmed));

  it("matches the edited strategy by its trimmed name, byte for byte", () => {
    const library = [named("Condor"), named("condor")];
    expect(savedMatch(library, named(" Condor "))).toBe(library[0]);
    expect(savedMatch(library, named("CONDOR"))).toBeUndefined();
  });

  it.each<[string, StrategySpec[], StrategySpec, boolean]>([
    ["a name the library lacks", [named("Other")], demoStrategy(), true],
    ["the saved strategy itself", [demoStrategy()], demoStrategy(), false],
    ["an edited member", [demoStrategy()], setPart("exit", { stop_loss_pct: 150 })(demoStrategy()), true],
    ["a member edited back", [demoStrategy()], setPart("exit", { stop_loss_pct: 200 })(setPart("exit", { stop_loss_pct: 150 })(demoStrategy())), false],
    ["blanks around the name", [demoStrategy()], named(" 0DTE iron condor"), true],
  ])("has unsaved changes with %s: %s", (_, library, spec, unsaved) => {
    expect(hasUnsavedChanges(library, spec)).toBe(unsaved);
  });

  it("asks before discarding and deleting, by the trimmed name", () => {
    expect(discardQuestion(named(" Condor "))).toBe("Discard unsaved changes to Condor?");
    expect(discardQuestion(named("  "))).toBe("Discard unsaved changes to this strategy?");
    expect(deleteQuestion(named("Condor "))).toBe("Delete Condor from the library?");
  });
});

describe("after a save", () => {
  it("adopts the trimmed name the library stored, so the state reads saved", () => {
    const sent = named("  Condor ");
    const library = [named("Condor")];
    const after = adoptSavedName(sent, library)(sent);
    expect(after.name).toBe("Condor");
    expect(hasUnsavedChanges(library, after)).toBe(false);
  });

  it("keeps a name edited while the save ran, and a name the answer lacks", () => {
    const sent = named("  Condor ");
    expect(adoptSavedName(sent, [named("Condor")])(named("  Condor 2")).name).toBe("  Condor 2");
    expect(adoptSavedName(sent, [named("Other")])(sent).name).toBe("  Condor ");
    const plain = named("Condor");
    expect(adoptSavedName(plain, [plain])(plain)).toBe(plain);
  });
});
