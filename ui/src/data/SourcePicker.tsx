import type { SourceChoice } from "../lib/chain_request";

const CHOICES: readonly (readonly [SourceChoice, string])[] = [
  ["theta", "Theta Terminal"],
  ["databento", "Databento"],
  ["cache", "Cached only"],
];

/** The three sources as toggle buttons, the chosen one on. */
export function SourcePicker({ choice, onChoose }: { choice: SourceChoice; onChoose: (c: SourceChoice) => void }) {
  return (
    <div className="picker" role="group" aria-label="Source">
      {CHOICES.map(([value, label]) => (
        <button
          key={value}
          type="button"
          className={value === choice ? "toggle on" : "toggle"}
          aria-pressed={value === choice}
          onClick={() => onChoose(value)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}
