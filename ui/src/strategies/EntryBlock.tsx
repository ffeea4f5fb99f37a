import { refusedFields } from "../lib/strategy_checks";
import { FREQUENCIES, setFrequencyDays, setFrequencyMode, setPart, type Edit } from "../lib/strategy_edit";
import type { StrategySpec } from "../lib/types";
import { Block, ChoiceSelect, LabelledField, NumberField } from "../pieces";

/** When positions open: the DTE, the time, the frequency and how many may be open. A time
 *  that is not HH:MM is taken as typed and marked, and no run is sent with it. */
export function EntryBlock({ spec, edit }: { spec: StrategySpec; edit: (e: Edit) => void }) {
  const entry = spec.entry;
  const frequency = entry.frequency;
  return (
    <Block title="Entry">
      <div className="form">
        <LabelledField label="DTE">
          <NumberField value={entry.dte} integer="u32" min={0} onChange={(v) => edit(setPart("entry", { dte: v }))} />
        </LabelledField>
        <LabelledField label="Time ET">
          <input
            type="text"
            value={entry.time_et}
            aria-invalid={refusedFields(spec).includes("entry_time") || undefined}
            onChange={(e) => edit(setPart("entry", { time_et: e.target.value }))}
          />
        </LabelledField>
        <LabelledField label="Frequency">
          <ChoiceSelect
            value={frequency.mode}
            choices={FREQUENCIES}
            onChange={(mode) => edit(setFrequencyMode(mode))}
          />
        </LabelledField>
        {frequency.mode === "every_n_days" && (
          <LabelledField label="Days between">
            <NumberField value={frequency.value} integer="u32" min={1} onChange={(v) => edit(setFrequencyDays(v))} />
          </LabelledField>
        )}
        <LabelledField label="Max open">
          <NumberField
            value={entry.max_concurrent}
            integer="u32"
            min={1}
            onChange={(v) => edit(setPart("entry", { max_concurrent: v }))}
          />
        </LabelledField>
      </div>
    </Block>
  );
}
