// The Data screen: where history comes from, the window to load, the load's progress and
// its stop, the loaded chain, the Databento key and the cache. Its start-up requests (a
// terminal probe, the cache usage and the data settings) run when the interface starts,
// since every screen is created then; a load goes on while another tab is shown. When the
// back end releases the loaded chain to make room for a load's window, the page drops it
// at once and the screen says so until the load has brought another (after a failure the
// chain is gone, so it goes on saying so).

import { useEffect, useRef, useState } from "react";
import * as commands from "../lib/commands";
import { cacheTotal } from "../lib/cache_rows";
import {
  chainRequest,
  chainSource,
  hasWindow,
  initialWindowForm,
  type SourceChoice,
  type WindowForm as Form,
} from "../lib/chain_request";
import { errorSentence, keyCheckSentence } from "../lib/errors";
import { chainFacts } from "../lib/facts";
import { animationFrames, latestPerFrame } from "../lib/latest_per_frame";
import type { ChainSummary, DataSettings, LoadProgress, SeriesKey, SeriesUsage, TerminalVersion } from "../lib/types";
import { Block, ErrorLine, Note, Strip, Toolbar } from "../pieces";
import { CacheTable } from "./CacheTable";
import { ChainDetail } from "./ChainDetail";
import { DatabentoPanel } from "./DatabentoPanel";
import { ProgressLine } from "./ProgressLine";
import { SourcePicker } from "./SourcePicker";
import { TerminalPanel } from "./TerminalPanel";
import { WindowForm } from "./WindowForm";
import "./data.css";

export interface DataProps {
  chain: ChainSummary | null;
  onLoaded: (chain: ChainSummary) => void;
  /** The back end no longer holds the loaded chain. */
  onReleased: () => void;
}

export function DataScreen({ chain, onLoaded, onReleased }: DataProps) {
  const [choice, setChoice] = useState<SourceChoice>("theta");
  const [terminal, setTerminal] = useState<TerminalVersion | null>(null);
  const [probing, setProbing] = useState(true);
  const [settings, setSettings] = useState<DataSettings | null>(null);
  const [loading, setLoading] = useState(false);
  const [stopping, setStopping] = useState(false);
  const [progress, setProgress] = useState<LoadProgress | null>(null);
  const [released, setReleased] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [usage, setUsage] = useState<readonly SeriesUsage[]>([]);
  const [form, setForm] = useState<Form>(() => initialWindowForm(Date.now()));

  const [keyText, setKeyText] = useState("");
  const [keyBusy, setKeyBusy] = useState(false);
  const [keyError, setKeyError] = useState<string | null>(null);

  const [clearing, setClearing] = useState<SeriesKey | null>(null);
  const [clearError, setClearError] = useState<string | null>(null);

  // A load may send thousands of messages at once: the bar shows the last one of a frame.
  const frames = useRef(latestPerFrame(setProgress, animationFrames)).current;
  // The list of the latest cache_usage asked for wins over an earlier one answering late.
  const usageAsked = useRef(0);

  const fail = (e: unknown) => setError(errorSentence(e));

  function refreshUsage() {
    const asked = ++usageAsked.current;
    commands.cacheUsage().then((list) => {
      if (asked === usageAsked.current) setUsage(list);
    }, fail);
  }

  async function probe() {
    setProbing(true);
    setError(null);
    try {
      setTerminal(await commands.detectTerminal());
    } catch (e) {
      fail(e);
    } finally {
      setProbing(false);
    }
  }

  useEffect(() => {
    void probe();
    refreshUsage();
    commands.dataSettings().then(setSettings, fail);
    return () => frames.cancel();
  }, []); // once, when the screen is created

  // No source while the Theta Terminal is chosen and no version is known; nor while it is
  // being looked for, as the status then says nothing is known yet.
  const source = choice === "theta" && probing ? null : chainSource(choice, terminal);
  const canLoad = !loading && source !== null && hasWindow(form);

  async function load() {
    if (!canLoad || source === null) return;
    setLoading(true);
    setStopping(false);
    setProgress(null);
    setError(null);
    setReleased(false);
    // The bar shows one message a frame, but a release is acted on whichever message says so.
    const onProgress = (p: LoadProgress) => {
      if (p.released_chain === true) {
        setReleased(true);
        onReleased();
      }
      frames.push(p);
    };
    try {
      onLoaded(await commands.loadChain(source, chainRequest(form), onProgress));
      setReleased(false);
    } catch (e) {
      fail(e);
    } finally {
      frames.cancel();
      setLoading(false);
      setStopping(false);
      setProgress(null);
    }
    refreshUsage();
  }

  function cancel() {
    setStopping(true);
    commands.cancelLoad().catch(fail);
  }

  /** Saves or clears the key. After a failure the settings are asked for again, since the
   *  credential store may already hold the new key (or have lost the old one) when only
   *  the settings file could not be written: the status then says what is really stored. */
  async function changeKey(change: () => Promise<DataSettings>, sentence: (e: unknown) => string) {
    setKeyBusy(true);
    setKeyError(null);
    try {
      setSettings(await change());
      setKeyText("");
    } catch (e) {
      setKeyError(sentence(e));
      await commands.dataSettings().then(setSettings, () => {});
    } finally {
      setKeyBusy(false);
    }
  }

  async function clearSeries(key: SeriesKey) {
    setClearing(key);
    setClearError(null);
    try {
      await commands.clearCachedSeries(key);
      refreshUsage();
    } catch (e) {
      setClearError(errorSentence(e));
    } finally {
      setClearing(null);
    }
  }

  return (
    <div className="panel wide">
      <Strip
        title="Data"
        facts={chainFacts(chain)}
        action={
          <Toolbar>
            {loading && (
              <button type="button" className="toggle" disabled={stopping} onClick={cancel}>
                {stopping ? "Stopping…" : "Cancel"}
              </button>
            )}
            <button type="button" className="run" disabled={!canLoad} onClick={() => void load()}>
              {loading ? "Loading…" : "Load chain"}
            </button>
          </Toolbar>
        }
      >
        {loading && <ProgressLine progress={progress} />}
      </Strip>

      <Block title="Source" aside={<SourcePicker choice={choice} onChoose={setChoice} />}>
        {choice === "theta" && <TerminalPanel terminal={terminal} probing={probing} onProbe={() => void probe()} />}
        {choice === "databento" && (
          <DatabentoPanel
            settings={settings}
            typed={keyText}
            busy={keyBusy}
            error={keyError}
            onType={setKeyText}
            onSave={() => void changeKey(() => commands.saveDatabentoKey(keyText), keyCheckSentence)}
            onClear={() => void changeKey(commands.clearDatabentoKey, errorSentence)}
          />
        )}
        {choice === "cache" && (
          <Note>
            Loading from history already on this machine. Nothing will be downloaded, and a window with a day
            missing will say so rather than fetch it.
          </Note>
        )}
      </Block>

      <Block title="Window">
        <WindowForm form={form} onChange={(change) => setForm((f) => ({ ...f, ...change }))} />
        {!hasWindow(form) && <Note>Pick both dates to load a window.</Note>}
        <ErrorLine error={error} />
        {released && <Note>The loaded chain was released to make room for this window.</Note>}
        {chain !== null && <ChainDetail chain={chain} />}
      </Block>

      <Block title="Cached history" aside={usage.length > 0 && <span className="muted">{cacheTotal(usage)}</span>}>
        <CacheTable usage={usage} clearing={clearing} loading={loading} onClear={(key) => void clearSeries(key)} />
        <ErrorLine error={clearError} />
      </Block>
    </div>
  );
}
