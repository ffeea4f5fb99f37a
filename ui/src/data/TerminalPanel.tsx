import type { TerminalVersion } from "../lib/types";
import { Note, StatusLine, Toolbar } from "../pieces";

const PORTS: Readonly<Record<TerminalVersion, number>> = { v3: 25503, v2: 25510 };

/** Whether a Theta Terminal answers on this machine, and a button to look again. */
export function TerminalPanel({
  terminal,
  probing,
  onProbe,
}: {
  terminal: TerminalVersion | null;
  probing: boolean;
  onProbe: () => void;
}) {
  return (
    <>
      <Toolbar>
        {probing ? (
          <StatusLine tone="waiting">Looking for a Theta Terminal</StatusLine>
        ) : terminal !== null ? (
          <StatusLine tone="up">
            Theta Terminal {terminal} answering on port {PORTS[terminal]}
          </StatusLine>
        ) : (
          <StatusLine tone="down">No Theta Terminal answering on 25503 or 25510</StatusLine>
        )}
        <button type="button" className="toggle" disabled={probing} onClick={onProbe}>
          Check again
        </button>
      </Toolbar>
      {terminal === null && !probing && (
        <Note>
          Start the Theta Terminal with your own ThetaData credentials to download new history. Quandrel reads
          the Terminal over this machine's loopback interface and never sees your login.
        </Note>
      )}
    </>
  );
}
