// The strategy library as the editor sees it: which saved strategy the edited one matches,
// whether it has unsaved changes, and the two questions asked before discarding or
// deleting one.

import type { StrategySpec } from "./types";
import type { Edit } from "./strategy_edit";

const SURROUNDING_WHITE_SPACE = /^\p{White_Space}+|\p{White_Space}+$/gu;

/** A name with white space removed from both ends, as the library stores it (by the
 *  Unicode White_Space property, which is not quite what String.prototype.trim removes). */
export function trimName(name: string): string {
  return name.replace(SURROUNDING_WHITE_SPACE, "");
}

/** The saved strategy of the edited one's trimmed name, if any. */
export function savedMatch(library: readonly StrategySpec[], spec: StrategySpec): StrategySpec | undefined {
  const name = trimName(spec.name);
  return library.find((s) => s.name === name);
}

/** No saved strategy of that name, or one whose JSON text differs. */
export function hasUnsavedChanges(library: readonly StrategySpec[], spec: StrategySpec): boolean {
  const match = savedMatch(library, spec);
  return match === undefined || JSON.stringify(match) !== JSON.stringify(spec);
}

export function discardQuestion(spec: StrategySpec): string {
  return `Discard unsaved changes to ${trimName(spec.name) || "this strategy"}?`;
}

export function deleteQuestion(spec: StrategySpec): string {
  return `Delete ${trimName(spec.name)} from the library?`;
}

/** After a save of `sent`, the edited strategy takes the name the library stored (trimmed),
 *  so it reads "saved" and the next save replaces that entry. Left alone when the name was
 *  edited meanwhile, or the library answered no entry of that name. */
export function adoptSavedName(sent: StrategySpec, library: readonly StrategySpec[]): Edit {
  const stored = trimName(sent.name);
  return (s) =>
    s.name === sent.name && stored !== sent.name && library.some((e) => e.name === stored)
      ? { ...s, name: stored }
      : s;
}
