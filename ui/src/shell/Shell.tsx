// The shell around the five screens: the top bar with the brand and the tabs, the error
// line of the start-up calls, and the five screens, all mounted from the start and kept
// mounted, so a screen keeps its fields, results and running work while another is shown.
//
// The first frame holds the top bar and the first tab's screen; the four hidden screens
// are mounted right after it is painted (or at once when their tab is chosen before). They
// cost more to create than the rest of the page together (the Data screen's date fields
// load the browser's locale data), and nothing of them shows until their tab is chosen.

import { useEffect, useReducer, useState, type ReactNode } from "react";
import * as commands from "../lib/commands";
import { errorSentence } from "../lib/errors";
import { reduceShared } from "../lib/shell_state";
import { Brand, ErrorLine, Note, Section } from "../pieces";
import { BacktestsScreen } from "../backtests/BacktestsScreen";
import { DataScreen } from "../data/DataScreen";
import { SettingsScreen } from "../settings/SettingsScreen";
import { StrategiesScreen } from "../strategies/StrategiesScreen";
import { SweepsScreen } from "../sweeps/SweepsScreen";

export const TABS = ["Strategies", "Backtests", "Sweeps", "Data", "Settings"] as const;
export type Tab = (typeof TABS)[number];

const FIRST_TAB: Tab = "Strategies";

/** The screens mounted so far: the first tab's, then any tab chosen, then all five. */
function mountScreens(mounted: ReadonlySet<Tab>, tab: Tab | "all"): ReadonlySet<Tab> {
  if (tab === "all") return mounted.size === TABS.length ? mounted : new Set(TABS);
  return mounted.has(tab) ? mounted : new Set([...mounted, tab]);
}

export function Shell({ inHost }: { inHost: boolean }) {
  const [tab, setTab] = useState<Tab>(FIRST_TAB);
  const [mounted, mount] = useReducer(mountScreens, new Set([FIRST_TAB]));
  const [shared, change] = useReducer(reduceShared, { strategy: null, chain: null });
  const [version, setVersion] = useState<string | null>(null);
  const [versionFailed, setVersionFailed] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // The task an animation frame's callback posts runs once that frame has been painted.
  useEffect(() => {
    let timer = 0;
    const frame = requestAnimationFrame(() => (timer = window.setTimeout(() => mount("all"))));
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, []);

  useEffect(() => {
    if (!inHost) return;
    const fail = (e: unknown) => setError(errorSentence(e));
    commands.engineVersion().then(setVersion, (e) => {
      setVersionFailed(true);
      fail(e);
    });
    commands.defaultStrategy().then((strategy) => change({ strategy }), fail);
    commands.loadedChain().then((chain) => change({ chain }), fail);
  }, [inHost]);

  const { strategy, chain } = shared;
  const screen = (t: Tab, body: ReactNode) => <Section shown={t === tab}>{mounted.has(t) && body}</Section>;
  return (
    <div className="shell">
      <header className="topbar">
        <Brand />
        <nav className="tabs">
          {TABS.map((t) => (
            <button
              key={t}
              type="button"
              className={t === tab ? "tab active" : "tab"}
              onClick={() => {
                mount(t);
                setTab(t);
              }}
            >
              {t}
            </button>
          ))}
        </nav>
      </header>
      <main className="content">
        {inHost ? (
          <>
            <ErrorLine error={error} />
            {screen("Strategies", <StrategiesScreen spec={strategy} onChange={(s) => change({ strategy: s })} />)}
            {screen("Backtests", <BacktestsScreen spec={strategy} chain={chain} />)}
            {screen("Sweeps", <SweepsScreen spec={strategy} chain={chain} />)}
            {screen(
              "Data",
              <DataScreen
                chain={chain}
                onLoaded={(c) => change({ chain: c })}
                onReleased={() => change({ chain: null })}
              />,
            )}
            {screen("Settings", <SettingsScreen version={version} versionFailed={versionFailed} />)}
          </>
        ) : (
          <Note>
            Browser preview. Start the desktop development build to run the interface against
            the engine.
          </Note>
        )}
      </main>
    </div>
  );
}
