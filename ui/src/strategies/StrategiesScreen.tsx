// The Strategies screen: edits the one strategy the interface works with (held by the
// shell) and keeps the library of saved strategies. Every edit goes to the shell as a
// function of the strategy as it then stands, so nothing typed is lost to an answer that
// arrives late.

import { useEffect, useReducer, useRef, useState } from "react";
import * as commands from "../lib/commands";
import { errorSentence } from "../lib/errors";
import {
  adoptSavedName,
  deleteQuestion,
  discardQuestion,
  hasUnsavedChanges,
  trimName,
} from "../lib/library";
import type { StrategyChange } from "../lib/shell_state";
import { absoluteStrike, removeLeg, setAbsoluteStrike, setStrikeMode, type Edit } from "../lib/strategy_edit";
import { StrikeRequests } from "../lib/strike_requests";
import type { StrategySpec, StrikeSelector } from "../lib/types";
import { FieldsReset, Strip } from "../pieces";
import { AccountBlock } from "./AccountBlock";
import { EntryBlock } from "./EntryBlock";
import { ExitBlock } from "./ExitBlock";
import { LegsBlock } from "./LegsBlock";
import { LibraryBlock } from "./LibraryBlock";
import "./strategies.css";

export interface StrategiesProps {
  spec: StrategySpec | null;
  onChange: (change: StrategyChange) => void;
}

export function StrategiesScreen({ spec, onChange }: StrategiesProps) {
  const [library, setLibrary] = useState<StrategySpec[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const strikeRequests = useRef(new StrikeRequests()).current;
  // Counts the replacements of the strategy (or of a leg's strike) from outside the number
  // fields, after each of which every field shows the strategy's value.
  const [resets, resetFields] = useReducer((n: number) => n + 1, 0);

  useEffect(() => {
    commands.savedStrategies().then(setLibrary, (e) => setError(errorSentence(e)));
  }, []);

  if (spec === null) {
    return (
      <div className="panel wide">
        <p className="muted">Loading strategy…</p>
      </div>
    );
  }

  const edit = (e: Edit) => onChange(e);
  const unsaved = hasUnsavedChanges(library, spec);
  const mayDiscard = () => !unsaved || window.confirm(discardQuestion(spec));
  const replace = (next: StrategySpec) => {
    strikeRequests.clear();
    resetFields();
    onChange(next);
  };
  // A leg's strike set by its mode's default, which its Value field then shows.
  const resetStrike = (e: Edit) => {
    resetFields();
    edit(e);
  };

  async function save(sent: StrategySpec) {
    setBusy(true);
    setError(null);
    try {
      const list = await commands.saveStrategy(sent);
      setLibrary(list);
      onChange(adoptSavedName(sent, list));
    } catch (e) {
      setError(errorSentence(e));
    } finally {
      setBusy(false);
    }
  }

  async function startNew() {
    if (!mayDiscard()) return;
    setError(null);
    try {
      replace(await commands.defaultStrategy());
    } catch (e) {
      setError(errorSentence(e));
    }
  }

  function pick(name: string) {
    const entry = library.find((s) => s.name === name);
    if (entry === undefined || !mayDiscard()) return;
    replace(entry);
  }

  async function remove(current: StrategySpec) {
    if (!window.confirm(deleteQuestion(current))) return;
    setBusy(true);
    setError(null);
    try {
      const list = await commands.deleteStrategy(trimName(current.name));
      // The list and the editor change in one render, so the deleted strategy is never
      // shown as unsaved changes beside the shorter list.
      try {
        replace(list.length > 0 ? list[0] : await commands.defaultStrategy());
      } finally {
        setLibrary(list);
      }
    } catch (e) {
      setError(errorSentence(e));
    } finally {
      setBusy(false);
    }
  }

  function chooseStrikeMode(leg: number, mode: StrikeSelector["mode"]) {
    if (mode !== "absolute") {
      strikeRequests.cancel(leg);
      resetStrike(setStrikeMode(leg, mode));
      return;
    }
    const token = strikeRequests.begin(leg);
    commands
      .loadedChain()
      .then(
        (chain) => chain?.spot,
        () => null,
      )
      .then((spot) => {
        if (!strikeRequests.settle(leg, token)) return;
        resetStrike(setAbsoluteStrike(leg, absoluteStrike(spot)));
      });
  }

  function dropLeg(leg: number) {
    strikeRequests.clear();
    edit(removeLeg(leg));
  }

  return (
    <div className="panel wide">
      <Strip
        title={trimName(spec.name) || "Unnamed strategy"}
        facts={[
          { label: "Library", value: `${library.length} saved` },
          { label: "State", value: unsaved ? "unsaved changes" : "saved" },
        ]}
        action={
          <button type="button" className="run" disabled={busy} onClick={() => void save(spec)}>
            Save strategy
          </button>
        }
      />
      <FieldsReset.Provider value={resets}>
        <LibraryBlock
          spec={spec}
          library={library}
          busy={busy}
          error={error}
          edit={edit}
          onNew={() => void startNew()}
          onPick={pick}
          onDelete={() => void remove(spec)}
        />
        <AccountBlock spec={spec} edit={edit} />
        <LegsBlock spec={spec} edit={edit} onStrikeMode={chooseStrikeMode} onRemove={dropLeg} />
        <EntryBlock spec={spec} edit={edit} />
        <ExitBlock spec={spec} edit={edit} />
      </FieldsReset.Provider>
    </div>
  );
}
