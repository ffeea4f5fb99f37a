// The Data screen: loads a window of option history as the loaded chain and looks after
// the cache. A placeholder until the screen is built.

import type { ChainSummary } from "../lib/types";
import { Note, Strip } from "../pieces";

export interface DataProps {
  chain: ChainSummary | null;
  onLoaded: (chain: ChainSummary) => void;
}

export function DataScreen({ chain }: DataProps) {
  return (
    <div className="panel wide">
      <Strip title="Data" facts={[{ label: "Loaded", value: chain === null ? "—" : chain.option_root }]} />
      <Note>Loading history comes here.</Note>
    </div>
  );
}
