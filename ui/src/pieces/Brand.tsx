// The brand: the mark (a 3 by 3 grid of rounded squares, gold at the top right) and the
// word mark, "Quan" in the text colour and "drel" in the accent.

const MARK_FILLS = [
  ["#221d15", "#3a3226", "#d4a017"],
  ["#1a1712", "#2a241b", "#8a6d3b"],
  ["#16130f", "#1a1712", "#2a241b"],
] as const;

export function BrandMark({ size = 20 }: { size?: number }) {
  return (
    <svg className="mark" width={size} height={size} viewBox="0 0 32 32" role="img" aria-label="Quandrel">
      {MARK_FILLS.map((row, r) =>
        row.map((fill, c) => (
          <rect key={`${r}${c}`} x={2 + 10 * c} y={2 + 10 * r} width={8} height={8} rx={1.5} fill={fill} />
        )),
      )}
    </svg>
  );
}

export function Brand() {
  return (
    <div className="brand">
      <BrandMark />
      <span className="wordmark">
        Qua<span className="wordmark-accent">ndrel</span>
      </span>
    </div>
  );
}
