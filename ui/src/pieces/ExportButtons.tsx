import { useState } from "react";
import { errorSentence } from "../lib/errors";
import "./ExportButtons.css";

export interface Export {
  label: string;
  /** Saves the file; answers its path, or null when the user dismissed the save dialog. */
  run: () => Promise<string | null>;
}

/** A row of export buttons, then where the last export was saved or why it failed. While
 *  one runs every button is disabled; a dismissed save dialog shows nothing. */
export function ExportButtons({ exports }: { exports: readonly Export[] }) {
  const [running, setRunning] = useState(false);
  const [path, setPath] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  async function start(e: Export) {
    setPath(null);
    setError(null);
    setRunning(true);
    try {
      setPath(await e.run());
    } catch (failure) {
      setError(errorSentence(failure));
    } finally {
      setRunning(false);
    }
  }

  return (
    <div className="exports">
      {exports.map((e) => (
        <button key={e.label} type="button" className="toggle" disabled={running} onClick={() => void start(e)}>
          {e.label}
        </button>
      ))}
      {path !== null && <span className="muted path">Saved to {path}</span>}
      {error !== null && <span className="error path">{error}</span>}
    </div>
  );
}
