import { useEffect, useReducer, useState } from "react";
import * as commands from "../lib/commands";
import { errorSentence } from "../lib/errors";
import { INITIAL_UPDATE_STATE, availableText, downloadText, nextUpdateState } from "../lib/update_state";
import { ErrorLine, Note } from "../pieces";

/** The running version, the offered one, and the button that checks, installs or
 *  restarts. It never looks for an update by itself. */
export function UpdatesBlock() {
  const [version, setVersion] = useState<string | null>(null);
  const [versionFailed, setVersionFailed] = useState(false);
  const [state, dispatch] = useReducer(nextUpdateState, INITIAL_UPDATE_STATE);

  useEffect(() => {
    commands.appVersion().then(setVersion, () => setVersionFailed(true));
  }, []);

  async function check() {
    dispatch({ type: "check" });
    try {
      dispatch({ type: "checked", offer: await commands.checkForUpdate() });
    } catch (e) {
      dispatch({ type: "failed", sentence: errorSentence(e) });
    }
  }

  async function install() {
    dispatch({ type: "install" });
    try {
      await commands.downloadAndInstall((event) => dispatch({ type: "download", event }));
      dispatch({ type: "installed" });
    } catch (e) {
      dispatch({ type: "failed", sentence: errorSentence(e) });
    }
  }

  async function restart() {
    dispatch({ type: "restart" });
    try {
      await commands.restart(); // the host quits once the new program runs
    } catch (e) {
      dispatch({ type: "restart_failed", sentence: errorSentence(e) });
    }
  }

  let action;
  if (state.kind === "available") {
    action = (
      <button type="button" className="run" onClick={() => void install()}>
        Install {state.offer.version}
      </button>
    );
  } else if (state.kind === "ready") {
    action = (
      <button type="button" className="run" disabled={state.restarting} onClick={() => void restart()}>
        Restart to finish
      </button>
    );
  } else {
    action = (
      <button
        type="button"
        className="toggle"
        disabled={state.kind === "checking" || state.kind === "downloading"}
        onClick={() => void check()}
      >
        {state.kind === "checking" ? "Checking…" : "Check for updates"}
      </button>
    );
  }

  return (
    <>
      <table>
        <thead>
          <tr>
            <th>This copy</th>
            <th className="num">Version</th>
          </tr>
        </thead>
        <tbody>
          <tr>
            <td>Quandrel</td>
            <td className="num">{version ?? (versionFailed ? "—" : "…")}</td>
          </tr>
          <tr>
            <td>Available</td>
            <td className="num">{availableText(state)}</td>
          </tr>
        </tbody>
      </table>
      <ErrorLine error={state.kind === "failed" ? state.sentence : state.kind === "ready" ? state.error : null} />
      <div className="toolbar updates-actions">
        {action}
        {state.kind === "downloading" && <span className="muted">{downloadText(state)}</span>}
      </div>
      <Note>Quote the version above if you write in about a problem.</Note>
    </>
  );
}
