import { chainDetail } from "../lib/chain_detail";
import type { ChainSummary } from "../lib/types";

/** What the loaded chain holds and where its days came from. */
export function ChainDetail({ chain }: { chain: ChainSummary }) {
  const { head, sub } = chainDetail(chain);
  return (
    <div className="detail">
      <strong>{head}</strong>
      <span className="muted">{sub}</span>
    </div>
  );
}
