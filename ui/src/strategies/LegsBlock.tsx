import {
  addLeg,
  OPTION_TYPES,
  setLegMember,
  setStrikeValue,
  SIDES,
  STRIKE_MODES,
  type Edit,
} from "../lib/strategy_edit";
import type { StrategySpec, StrikeSelector } from "../lib/types";
import { Block, ChoiceSelect, Note, NumberField, OptionalNumberField } from "../pieces";

// A text box is as wide as 20 characters of its own accord, which the table would give
// each number field's column before the selects' choices: the fields ask for one and fill
// what the table gives them (at least 88 px), so "% from spot" stands whole.
const NARROW = 1;

/** The legs table, one row per leg, with "Add leg" in the block's head. A strike mode is
 *  handed to `onStrikeMode`, since "strike price" waits for the loaded chain's spot. */
export function LegsBlock({
  spec,
  edit,
  onStrikeMode,
  onRemove,
}: {
  spec: StrategySpec;
  edit: (e: Edit) => void;
  onStrikeMode: (leg: number, mode: StrikeSelector["mode"]) => void;
  onRemove: (leg: number) => void;
}) {
  const last = spec.legs.length <= 1;
  return (
    <Block
      title="Legs"
      aside={
        <button type="button" className="toggle" onClick={() => edit(addLeg)}>
          Add leg
        </button>
      }
    >
      <table className="legs">
        <thead>
          <tr>
            <th>Type</th>
            <th>Side</th>
            <th>Qty</th>
            <th>Strike by</th>
            <th>Value</th>
            <th>DTE</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {spec.legs.map((leg, i) => (
            <tr key={i}>
              <td>
                <ChoiceSelect
                  aria-label="Type"
                  value={leg.option_type}
                  choices={OPTION_TYPES}
                  onChange={(v) => edit(setLegMember(i, "option_type", v))}
                />
              </td>
              <td>
                <ChoiceSelect
                  aria-label="Side"
                  value={leg.side}
                  choices={SIDES}
                  onChange={(v) => edit(setLegMember(i, "side", v))}
                />
              </td>
              <td>
                <NumberField
                  aria-label="Qty"
                  size={NARROW}
                  value={leg.quantity}
                  integer="u32"
                  min={1}
                  onChange={(v) => edit(setLegMember(i, "quantity", v))}
                />
              </td>
              <td>
                <ChoiceSelect
                  aria-label="Strike by"
                  value={leg.strike.mode}
                  choices={STRIKE_MODES}
                  onChange={(mode) => onStrikeMode(i, mode)}
                />
              </td>
              <td>
                <NumberField
                  aria-label="Value"
                  size={NARROW}
                  value={leg.strike.value}
                  onChange={(v) => edit(setStrikeValue(i, v))}
                />
              </td>
              <td>
                <OptionalNumberField
                  aria-label="DTE"
                  size={NARROW}
                  value={leg.dte_override}
                  placeholder="entry DTE"
                  integer="u32"
                  min={0}
                  onChange={(v) => edit(setLegMember(i, "dte_override", v))}
                />
              </td>
              <td>
                <button
                  type="button"
                  className="toggle"
                  disabled={last}
                  title={last ? "a strategy needs at least one leg" : "remove this leg"}
                  onClick={() => onRemove(i)}
                >
                  Remove
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <Note>A leg with its own DTE makes the position a calendar or diagonal.</Note>
    </Block>
  );
}
