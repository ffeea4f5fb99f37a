import { savedMatch, trimName } from "../lib/library";
import { setMember, setSizingValue, sizingFor, SIZINGS, type Edit } from "../lib/strategy_edit";
import type { StrategySpec } from "../lib/types";
import { Block, ChoiceSelect, ErrorLine, LabelledField, Note, NumberField, Toolbar, UpperCaseInput } from "../pieces";

/** The library select with "New" and "Delete", the library's error line, and the
 *  strategy's name, underlying and sizing. */
export function LibraryBlock({
  spec,
  library,
  busy,
  error,
  edit,
  onNew,
  onPick,
  onDelete,
}: {
  spec: StrategySpec;
  library: readonly StrategySpec[];
  busy: boolean;
  error: string | null;
  edit: (e: Edit) => void;
  onNew: () => void;
  onPick: (name: string) => void;
  onDelete: () => void;
}) {
  const match = savedMatch(library, spec);
  const contracts = spec.sizing.mode === "contracts";
  return (
    <Block
      title="Library"
      aside={
        <Toolbar>
          <select
            className="library-pick"
            aria-label="Saved strategies"
            value={match?.name ?? ""}
            onChange={(e) => e.target.value !== "" && onPick(e.target.value)}
          >
            {match === undefined && <option value="">{trimName(spec.name) || "Unnamed"}</option>}
            {library.map((s, i) => (
              <option key={i} value={s.name}>
                {s.name}
              </option>
            ))}
          </select>
          <button type="button" className="toggle" disabled={busy} onClick={onNew}>
            New
          </button>
          <button type="button" className="toggle" disabled={busy || match === undefined} onClick={onDelete}>
            Delete
          </button>
        </Toolbar>
      }
    >
      <ErrorLine error={error} />
      <div className="form">
        <LabelledField label="Name">
          <input type="text" value={spec.name} onChange={(e) => edit(setMember("name", e.target.value))} />
        </LabelledField>
        <LabelledField label="Underlying">
          <UpperCaseInput value={spec.underlying} onChange={(text) => edit(setMember("underlying", text))} />
        </LabelledField>
        <LabelledField label="Size by">
          <ChoiceSelect
            value={spec.sizing.mode}
            choices={SIZINGS}
            onChange={(mode) => edit(setMember("sizing", sizingFor(mode)))}
          />
        </LabelledField>
        <LabelledField label={contracts ? "Contracts" : "Percent"}>
          <NumberField
            value={spec.sizing.value}
            integer={contracts ? "u32" : undefined}
            min={contracts ? 1 : 0}
            onChange={(v) => edit(setSizingValue(v))}
          />
        </LabelledField>
      </div>
      <Note>
        A run on loaded history needs Underlying to name the chain, by its underlying (SPX) or its option root
        (SPXW). Any other name is refused rather than run on the wrong contracts.
      </Note>
      {!contracts && (
        <Note>
          Each entry takes as many contracts as that share of the account will carry as margin, so the size
          follows the equity curve. An entry the free capital cannot reach one contract of is skipped, and the
          run reports how many.
        </Note>
      )}
    </Block>
  );
}
