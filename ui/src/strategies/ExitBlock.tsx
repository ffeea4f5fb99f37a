import { setPart, type Edit } from "../lib/strategy_edit";
import type { StrategySpec } from "../lib/types";
import { Block, LabelledField, Note, OptionalNumberField, OptionalTextField } from "../pieces";

/** The exit rules, each off (null) while blank. */
export function ExitBlock({ spec, edit }: { spec: StrategySpec; edit: (e: Edit) => void }) {
  const exit = spec.exit;
  return (
    <Block title="Exit">
      <div className="form">
        <LabelledField label="Profit target %">
          <OptionalNumberField
            value={exit.profit_target_pct}
            onChange={(v) => edit(setPart("exit", { profit_target_pct: v }))}
          />
        </LabelledField>
        <LabelledField label="Stop loss %">
          <OptionalNumberField value={exit.stop_loss_pct} onChange={(v) => edit(setPart("exit", { stop_loss_pct: v }))} />
        </LabelledField>
        <LabelledField label="Time ET">
          <OptionalTextField value={exit.time_et} onChange={(v) => edit(setPart("exit", { time_et: v }))} />
        </LabelledField>
        <LabelledField label="At DTE">
          <OptionalNumberField
            value={exit.at_dte}
            integer="u32"
            min={0}
            onChange={(v) => edit(setPart("exit", { at_dte: v }))}
          />
        </LabelledField>
        <LabelledField label="Max days held">
          <OptionalNumberField
            value={exit.max_days_in_trade}
            integer="u32"
            min={1}
            onChange={(v) => edit(setPart("exit", { max_days_in_trade: v }))}
          />
        </LabelledField>
      </div>
      <Note>
        Percentages are of the credit taken in or the debit paid out. A blank rule is off, and a position with every
        rule off runs to expiry.
      </Note>
    </Block>
  );
}
