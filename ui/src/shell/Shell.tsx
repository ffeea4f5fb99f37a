// The shell around the five screens: the top bar with the brand and the tabs, the error
// line of the start-up calls, and the five screens, all mounted from the start and kept
// mounted, so a screen keeps its fields, results and running work while another is shown.

import { useEffect, useReducer, useState } from "react";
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

export function Shell({ inHost }: { inHost: boolean }) {
  const [tab, setTab] = useState<Tab>("Strategies");
  const [shared, change] = useReducer(reduceShared, { strategy: null, chain: null });
  const [version, setVersion] = useState<string | null>(null);
  const [versionFailed, setVersionFailed] = useState(false);
  const [error, setError] = useState<string | null>(null);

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
              onClick={() => setTab(t)}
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
            <Section shown={tab === "Strategies"}>
              <StrategiesScreen spec={strategy} onChange={(s) => change({ strategy: s })} />
            </Section>
            <Section shown={tab === "Backtests"}>
              <BacktestsScreen spec={strategy} chain={chain} />
            </Section>
            <Section shown={tab === "Sweeps"}>
              <SweepsScreen spec={strategy} chain={chain} />
            </Section>
            <Section shown={tab === "Data"}>
              <DataScreen chain={chain} onLoaded={(c) => change({ chain: c })} />
            </Section>
            <Section shown={tab === "Settings"}>
              <SettingsScreen version={version} versionFailed={versionFailed} />
            </Section>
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
