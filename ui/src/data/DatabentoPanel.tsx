import type { DataSettings } from "../lib/types";
import { ErrorLine, Note, StatusLine, Toolbar } from "../pieces";

/** Databento keys begin with this. */
const KEY_PREFIX = "db-";

function KeyStatus({ settings }: { settings: DataSettings | null }) {
  if (settings === null || !settings.databento_key_set) {
    return <StatusLine tone="down">No Databento key saved</StatusLine>;
  }
  return settings.databento_serves_opra ? (
    <StatusLine tone="up">Databento key saved, OPRA history available</StatusLine>
  ) : (
    <StatusLine tone="waiting">Databento key saved, but it has no OPRA licence yet</StatusLine>
  );
}

/** The Databento key: whether one is saved, a masked field to save one, and clearing it.
 *  The field shows only what is being typed: the page is never given a saved key, and the
 *  typed one is emptied once it is saved. It is no form, so nothing offers to remember it. */
export function DatabentoPanel({
  settings,
  typed,
  busy,
  error,
  onType,
  onSave,
  onClear,
}: {
  settings: DataSettings | null;
  typed: string;
  busy: boolean;
  error: string | null;
  onType: (text: string) => void;
  onSave: () => void;
  onClear: () => void;
}) {
  const saved = settings?.databento_key_set === true;
  return (
    <>
      <Toolbar>
        <KeyStatus settings={settings} />
        {saved && (
          <button type="button" className="toggle" disabled={busy} onClick={onClear}>
            Clear key
          </button>
        )}
      </Toolbar>
      <div className="key-row">
        <input
          type="password"
          aria-label="Databento API key"
          autoComplete="off"
          spellCheck={false}
          placeholder={saved ? "Replace the saved key" : `${KEY_PREFIX}…`}
          value={typed}
          onChange={(e) => onType(e.target.value)}
        />
        <button type="button" className="toggle" disabled={busy || typed.trim() === ""} onClick={onSave}>
          {busy ? "Checking…" : "Save key"}
        </button>
      </div>
      <ErrorLine error={error} />
      <Note>
        The key is checked against Databento and then kept on this machine. Downloads are billed to your own
        account, so pull the window you need and stop. SPX is the cheap one here. SPY option history costs many
        times more, and a Theta Terminal subscription is the better path for it.
      </Note>
    </>
  );
}
