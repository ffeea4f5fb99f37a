import { EXIT_PERCENT, refusedFields } from "../lib/strategy_checks";
import { setPart, type Edit } from "../lib/strategy_edit";
import type { StrategySpec } from "../lib/types";
import { Block, LabelledField, Note, OptionalNumberField, OptionalTextField } from "../pieces";

/** The exit rules, each off (null) while blank. A percentage not above 0 and a time that is
 *  not HH:MM are taken as typed and marked, and no run is sent with them. */
export function ExitBlock({ spec, edit }: { spec: StrategySpec; edit: (e: Edit) => void }) {
  const exit = spec.exit;
  const timeRefused = refusedFields(spec).includes("exit_time");
  return (
    <Block title="Exit">
      <div className="form">
        <LabelledField label="Profit target %">
          <OptionalNumberField
            value={exit.profit_target_pct}
            above={EXIT_PERCENT.above}
            onChange={(v) => edit(setPart("exit", { profit_target_pct: v }))}
          />
        </LabelledField>
        <LabelledField label="Stop loss %">
          <OptionalNumberField
            value={exit.stop_loss_pct}
            above={EXIT_PERCENT.above}
            onChange={(v) => edit(setPart("exit", { stop_loss_pct: v }))}
          />
        </LabelledField>
        <LabelledField label="Time ET">
          <OptionalTextField
            value={exit.time_et}
            aria-invalid={timeRefused || undefined}
            onChange={(v) => edit(setPart("exit", { time_et: v }))}
          />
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
