import { MARGIN_MODELS, setPart, type Edit } from "../lib/strategy_edit";
import type { StrategySpec } from "../lib/types";
import { Block, ChoiceSelect, LabelledField, Note, NumberField } from "../pieces";

/** The account the strategy runs with. Slippage, the contract multiplier and the
 *  settlement are not shown and pass through as they came. */
export function AccountBlock({ spec, edit }: { spec: StrategySpec; edit: (e: Edit) => void }) {
  const config = spec.config;
  return (
    <Block title="Account">
      <div className="form">
        <LabelledField label="Starting capital">
          <NumberField
            value={config.starting_capital}
            min={0}
            onChange={(v) => edit(setPart("config", { starting_capital: v }))}
          />
        </LabelledField>
        <LabelledField label="Commission per contract">
          <NumberField
            value={config.commission_per_contract}
            min={0}
            onChange={(v) => edit(setPart("config", { commission_per_contract: v }))}
          />
        </LabelledField>
        <LabelledField label="Margin model">
          <ChoiceSelect
            value={config.margin_model}
            choices={MARGIN_MODELS}
            onChange={(v) => edit(setPart("config", { margin_model: v }))}
          />
        </LabelledField>
      </div>
      <Note>
        Commission is charged per contract on both sides. Index is the Reg T rule a broad-based index carries,
        equity the wider one a single name carries, and cash full collateral. CAGR and margin percentages are
        measured against the starting capital and drawdown against the running peak of the equity, and the account
        is saved with the strategy.
      </Note>
    </Block>
  );
}
