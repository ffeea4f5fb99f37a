import { AXIS_KINDS, kindInfo, type AxisDraft, type AxisKind } from "../lib/sweep_drafts";
import { ChoiceSelect } from "../pieces";

const KIND_CHOICES = AXIS_KINDS.map(([axis, info]) => [axis, info.label] as const);

/** One axis being edited: its parameter, for a leg's strike the leg, its values as typed,
 *  "Remove", and under the row the draft's message. Parameters and legs that another draft
 *  sweeps are shown disabled. */
export function AxisDraftRow({
  draft,
  position,
  legCount,
  message,
  kindFree,
  legTaken,
  onKind,
  onLeg,
  onText,
  onRemove,
}: {
  draft: AxisDraft;
  /** From 1, for the controls' names. */
  position: number;
  legCount: number;
  message: string | null;
  kindFree: (axis: AxisKind) => boolean;
  legTaken: (leg: number) => boolean;
  onKind: (axis: AxisKind) => void;
  onLeg: (leg: number) => void;
  onText: (text: string) => void;
  onRemove: () => void;
}) {
  // A draft left on a leg the strategy no longer has still names that leg, so the select
  // shows what the run sends (and the back end's refusal then names it too).
  const legs = Array.from({ length: legCount }, (_, leg) => leg);
  if (draft.leg >= legCount) legs.push(draft.leg);
  const legChoices = legs.map((leg) => [String(leg), `leg ${leg + 1}`] as const);
  return (
    <div className="axis-item">
      <div className="axis-row">
        <ChoiceSelect
          className="axis-kind"
          aria-label={`Axis ${position}`}
          value={draft.axis}
          choices={KIND_CHOICES}
          unavailable={(axis) => axis !== draft.axis && !kindFree(axis)}
          onChange={onKind}
        />
        {draft.axis === "leg_strike" && (
          <ChoiceSelect
            className="axis-leg"
            aria-label={`Axis ${position} leg`}
            value={String(draft.leg)}
            choices={legChoices}
            unavailable={(leg) => Number(leg) !== draft.leg && legTaken(Number(leg))}
            onChange={(leg) => onLeg(Number(leg))}
          />
        )}
        <input
          className="axis-values"
          aria-label={`Axis ${position} values`}
          value={draft.text}
          placeholder={kindInfo(draft.axis).placeholder}
          spellCheck={false}
          autoComplete="off"
          onChange={(e) => onText(e.target.value)}
        />
        <button type="button" className="toggle" onClick={onRemove}>
          Remove
        </button>
      </div>
      {message !== null && <p className="error axis-error">{message}</p>}
    </div>
  );
}
