import { useEffect, useState } from "react";
import { progressPercent, progressText, readingText } from "../lib/load_progress";
import type { LoadProgress } from "../lib/types";

/** The progress line of the running load: mounted when the load starts, so its clock
 *  starts with it. While the load reads its window from the cache it says so in place of
 *  the bar. The clock is read again once a second; a message in between is shown
 *  with the last reading. */
export function ProgressLine({ progress }: { progress: LoadProgress | null }) {
  const [start] = useState(() => Date.now());
  const [now, setNow] = useState(start);
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);

  // Before any message, and while the window is read back from the cache, one line and no bar.
  const phase = progress === null ? "Checking what is already on this machine." : readingText(progress);
  if (progress === null || phase !== null) {
    return (
      <div className="load">
        <span className="muted">{phase}</span>
      </div>
    );
  }
  const percent = progressPercent(progress);
  return (
    <div className="load">
      <div
        className="load-track"
        role="progressbar"
        aria-label="Days loaded"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(percent)}
      >
        <div className="load-fill" style={{ width: `${percent}%` }} />
      </div>
      <span className="muted">{progressText(progress, (now - start) / 1000)}</span>
    </div>
  );
}
