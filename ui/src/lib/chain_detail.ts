// The loaded-chain detail under the Data screen's window form: a bold line of what was
// loaded and a muted line of what it covers and where its days came from.

import { sourceText } from "./facts";
import { formatCount, formatHhMm } from "./format";
import type { ChainSummary } from "./types";

export interface ChainDetail {
  head: string;
  sub: string;
}

/** "SPXW · 15,600 bars · 1,000,000 quotes" over
 *  "40 expiries on SPX, 09:30 to 15:55 ET, all from cache". */
export function chainDetail(chain: ChainSummary): ChainDetail {
  const head = `${chain.option_root} · ${formatCount(chain.bars)} bars · ${formatCount(chain.quotes)} quotes`;
  const hours =
    chain.first !== null && chain.last !== null
      ? `, ${formatHhMm(chain.first.minute_et)} to ${formatHhMm(chain.last.minute_et)} ET`
      : "";
  return { head, sub: `${chain.expiries} expiries on ${chain.underlying}${hours}, ${sourceText(chain.source)}` };
}
