// The Settings screen: the engine's version, updates and the engine's self-check. A
// placeholder (with the version fact) until the screen is built.

import { Note, Strip } from "../pieces";

export interface SettingsProps {
  /** The engine version, null until `engine_version` has answered. */
  version: string | null;
  /** `engine_version` failed: the version is missing, shown "—", not pending ("…"). */
  versionFailed: boolean;
}

export function SettingsScreen({ version, versionFailed }: SettingsProps) {
  return (
    <div className="panel">
      <Strip title="Settings" facts={[{ label: "Engine", value: version ?? (versionFailed ? "—" : "…") }]} />
      <Note>Updates and the engine's self-check come here.</Note>
    </div>
  );
}
