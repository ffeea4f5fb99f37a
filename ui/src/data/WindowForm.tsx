import { INTERVALS, type WindowForm as Form } from "../lib/chain_request";
import { ChoiceSelect, LabelledField, NumberField } from "../pieces";

const KINDS = [
  ["index", "Index"],
  ["stock", "Stock"],
] as const;
const INTERVAL_CHOICES = INTERVALS.map((m) => [String(m), `${m} min`] as const);

/** The nine members of the window the next load asks for. */
export function WindowForm({ form, onChange }: { form: Form; onChange: (change: Partial<Form>) => void }) {
  return (
    <div className="form">
      <LabelledField label="Option root">
        <input type="text" value={form.optionRoot} onChange={(e) => onChange({ optionRoot: e.target.value })} />
      </LabelledField>
      <LabelledField label="Underlying">
        <ChoiceSelect value={form.underlyingKind} choices={KINDS} onChange={(underlyingKind) => onChange({ underlyingKind })} />
      </LabelledField>
      <LabelledField label="Symbol">
        <input
          type="text"
          value={form.underlyingSymbol}
          onChange={(e) => onChange({ underlyingSymbol: e.target.value })}
        />
      </LabelledField>
      <LabelledField label="From">
        <input type="date" value={form.start} onChange={(e) => onChange({ start: e.target.value })} />
      </LabelledField>
      <LabelledField label="To">
        <input type="date" value={form.end} onChange={(e) => onChange({ end: e.target.value })} />
      </LabelledField>
      <LabelledField label="Interval">
        <ChoiceSelect
          value={String(form.intervalMinutes)}
          choices={INTERVAL_CHOICES}
          onChange={(m) => onChange({ intervalMinutes: Number(m) })}
        />
      </LabelledField>
      <LabelledField label="Max DTE">
        <NumberField value={form.maxDte} integer="u32" min={0} onChange={(maxDte) => onChange({ maxDte })} />
      </LabelledField>
      <LabelledField label="Rate %">
        <NumberField value={form.rate} onChange={(rate) => onChange({ rate })} />
      </LabelledField>
      <LabelledField label="Dividend yield %">
        <NumberField value={form.dividendYield} min={0} onChange={(dividendYield) => onChange({ dividendYield })} />
      </LabelledField>
    </div>
  );
}
