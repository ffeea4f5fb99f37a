// The Settings screen: the engine's version, the updates block (the host's updater and
// restart), and the engine checking itself against a textbook contract.

import { useEffect, useState } from "react";
import * as commands from "../lib/commands";
import { errorSentence } from "../lib/errors";
import { REFERENCE_CONTRACT, selfCheckRows } from "../lib/self_check";
import type { PriceResult } from "../lib/types";
import { Block, ErrorLine, Note, Strip } from "../pieces";
import { UpdatesBlock } from "./UpdatesBlock";
import "./settings.css";

export interface SettingsProps {
  /** The engine version, null until `engine_version` has answered. */
  version: string | null;
  /** `engine_version` failed: the version is missing, shown "—", not pending ("…"). */
  versionFailed: boolean;
}

export function SettingsScreen({ version, versionFailed }: SettingsProps) {
  const [reference, setReference] = useState<PriceResult | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    commands.priceOption(REFERENCE_CONTRACT).then(setReference, (e) => setError(errorSentence(e)));
  }, []);

  return (
    <div className="panel">
      <Strip title="Settings" facts={[{ label: "Engine", value: version ?? (versionFailed ? "—" : "…") }]} />
      <ErrorLine error={error} />
      <Block title="Updates">
        <UpdatesBlock />
      </Block>
      {reference !== null && (
        <Block title="Options engine">
          <table>
            <thead>
              <tr>
                <th>Reference contract</th>
                <th className="num">Value</th>
              </tr>
            </thead>
            <tbody>
              {selfCheckRows(reference).map(([label, value]) => (
                <tr key={label}>
                  <td>{label}</td>
                  <td className="num">{value}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <Note>
            Greeks and implied volatility are computed here, since neither data vendor ships them. This row is
            the engine checking itself against a textbook contract.
          </Note>
        </Block>
      )}
    </div>
  );
}
