// @vitest-environment happy-dom
// The Data screen against answers the test decides: when a load can start, what a failed
// key save leaves on the screen, that a stopped load keeps the chain, and a load that reads
// from the cache or releases the loaded chain to make room. The user's own
// flows run against the real back end in the browser tests.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ChainSummary, DataSettings, LoadProgress } from "../lib/types";

const commands = vi.hoisted(() => ({
  detectTerminal: vi.fn(),
  dataSettings: vi.fn(),
  cacheUsage: vi.fn(),
  saveDatabentoKey: vi.fn(),
  clearDatabentoKey: vi.fn(),
  clearCachedSeries: vi.fn(),
  loadChain: vi.fn(),
  cancelLoad: vi.fn(),
}));
vi.mock("../lib/commands", () => commands);

import { DataScreen } from "./DataScreen";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function later<T>() {
  let settle!: (value: T) => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => ((settle = resolve), (fail = reject)));
  return {
    promise,
    settle: (value: T) => act(async () => settle(value)),
    fail: (error: unknown) => act(async () => fail(error)),
  };
}

const NO_KEY: DataSettings = { databento_key_set: false, databento_serves_opra: false };
const KEY_WITH_OPRA: DataSettings = { databento_key_set: true, databento_serves_opra: true };

let host: HTMLDivElement;
let unmount: () => void;
let loaded: ChainSummary[];
let releases: number;
let probe: ReturnType<typeof later<"v3" | "v2" | null>>;

beforeEach(async () => {
  for (const f of Object.values(commands)) f.mockReset().mockReturnValue(new Promise(() => {}));
  probe = later();
  commands.detectTerminal.mockReturnValueOnce(probe.promise);
  commands.cacheUsage.mockResolvedValue([]);
  commands.dataSettings.mockResolvedValueOnce(NO_KEY);
  loaded = [];
  releases = 0;
  host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  await act(async () => root.render(<DataScreen chain={null} onLoaded={(c) => loaded.push(c)} onReleased={() => (releases += 1)} />));
  unmount = () => act(() => root.unmount());
});

afterEach(() => {
  unmount();
  host.remove();
});

const button = (text: string) => [...host.querySelectorAll("button")].find((b) => b.textContent === text);
const click = (text: string) => act(() => button(text)!.click());
const keyField = () => host.querySelector<HTMLInputElement>('input[type="password"]')!;

function type(input: HTMLInputElement, text: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("Load chain", () => {
  it("waits for the terminal probe, and for a terminal, with the Theta Terminal chosen", async () => {
    expect(button("Load chain")!.disabled).toBe(true);
    expect(host.textContent).toContain("Looking for a Theta Terminal");
    await probe.settle(null);
    expect(button("Load chain")!.disabled).toBe(true);
    expect(host.textContent).toContain("No Theta Terminal answering on 25503 or 25510");

    commands.detectTerminal.mockResolvedValueOnce("v2");
    await act(async () => button("Check again")!.click());
    expect(host.textContent).toContain("Theta Terminal v2 answering on port 25510");
    expect(button("Load chain")!.disabled).toBe(false);
  });

  it("needs both dates, whatever the source", async () => {
    await probe.settle(null);
    click("Cached only");
    expect(button("Load chain")!.disabled).toBe(false);
    type(host.querySelector<HTMLInputElement>('input[type="date"]')!, "");
    expect(button("Load chain")!.disabled).toBe(true);
    expect(host.textContent).toContain("Pick both dates to load a window.");
  });

  it("keeps the chain after a stopped load, says so and lists the cache again", async () => {
    await probe.settle("v3");
    const load = later<ChainSummary>();
    commands.loadChain.mockReturnValueOnce(load.promise);
    commands.cancelLoad.mockResolvedValueOnce(null);
    click("Load chain");
    expect(button("Loading…")!.disabled).toBe(true);
    expect(host.textContent).toContain("Checking what is already on this machine.");
    click("Cancel");
    expect(button("Stopping…")!.disabled).toBe(true);
    const listings = commands.cacheUsage.mock.calls.length;
    await load.fail({ error: "cancelled" });
    expect(loaded).toEqual([]);
    expect(host.querySelector(".error")!.textContent).toBe(
      "Load stopped. Days already downloaded stay cached, so loading this window again resumes.",
    );
    expect(button("Load chain")!.disabled).toBe(false);
    expect(host.querySelector(".load")).toBeNull();
    expect(commands.cacheUsage.mock.calls.length).toBe(listings + 1);
  });
});

describe("a load's progress", () => {
  /** Starts a load whose progress messages the test sends with the function it resolves. */
  async function startLoad() {
    const load = later<ChainSummary>();
    let send!: (p: LoadProgress) => Promise<void>;
    commands.loadChain.mockImplementationOnce((_source, _request, onProgress: (p: LoadProgress) => void) => {
      // A message is painted on the animation frame after it.
      send = (p) => act(async () => (onProgress(p), await new Promise<void>((r) => requestAnimationFrame(() => r()))));
      return load.promise;
    });
    click("Load chain");
    return { load, send: (p: Partial<LoadProgress>) => send({ days_done: 0, days_total: 0, date: 19786, ...p }) };
  }
  const line = () => host.querySelector(".load")?.textContent;
  const RELEASED = "The loaded chain was released to make room for this window.";

  it("says how many days it reads from the cache, with Cancel still there", async () => {
    await probe.settle("v3");
    const { load, send } = await startLoad();
    expect(line()).toBe("Checking what is already on this machine.");
    await send({ reading: 352, released_chain: null });
    expect(line()).toBe("Reading 352 days from the cache…");
    expect(host.querySelector('[role="progressbar"]')).toBeNull();
    await send({ reading: 1 });
    expect(line()).toBe("Reading 1 day from the cache…");
    commands.cancelLoad.mockResolvedValueOnce(null);
    click("Cancel");
    expect(commands.cancelLoad).toHaveBeenCalledTimes(1);
    expect(button("Stopping…")!.disabled).toBe(true);
    await load.fail({ error: "cancelled" });
    expect(line()).toBeUndefined();
  });

  it("drops a released chain at once and says so, also after the load failed", async () => {
    await probe.settle("v3");
    const first = await startLoad();
    await first.send({ days_done: 0, days_total: 3 });
    expect(releases).toBe(0);
    await first.send({ days_done: 1, days_total: 3, released_chain: true });
    expect(releases).toBe(1);
    expect(host.textContent).toContain(RELEASED);
    await first.load.fail({ error: "memory", detail: { available_bytes: 9_870_000_000, needed_bytes: 13_200_000_000 } });
    expect(host.querySelector(".error")!.textContent).toBe(
      "This window needs about 14 GB of memory and 9.8 GB is free. Load fewer days or a lower Max DTE.",
    );
    expect(host.textContent).toContain(RELEASED);

    // The next load starts afresh, and one that brings a chain ends the note.
    const second = await startLoad();
    expect(host.textContent).not.toContain(RELEASED);
    await second.send({ released_chain: true });
    expect(host.textContent).toContain(RELEASED);
    const chain = { option_root: "SPXW" } as ChainSummary;
    await second.load.settle(chain);
    expect(loaded).toEqual([chain]);
    expect(host.textContent).not.toContain(RELEASED);
  });
});

describe("the Databento key", () => {
  beforeEach(() => click("Databento"));

  it("is emptied from the field once saved, and never shown", async () => {
    type(keyField(), "  db-secret-key ");
    const save = later<DataSettings>();
    commands.saveDatabentoKey.mockReturnValueOnce(save.promise);
    click("Save key");
    expect(commands.saveDatabentoKey).toHaveBeenCalledWith("  db-secret-key ");
    expect(button("Checking…")!.disabled).toBe(true);
    await save.settle(KEY_WITH_OPRA);
    expect(keyField().value).toBe("");
    expect(keyField().placeholder).toBe("Replace the saved key");
    expect(host.textContent).toContain("Databento key saved, OPRA history available");
    expect(new XMLSerializer().serializeToString(host)).not.toContain("secret");
  });

  it("keeps the typed key after a refusal and words a rate limit as the check's", async () => {
    type(keyField(), "db-wrong");
    commands.saveDatabentoKey.mockRejectedValueOnce({
      error: "databento",
      detail: { error: "api", detail: { status: 429, detail: "slow down" } },
    });
    commands.dataSettings.mockResolvedValueOnce(NO_KEY);
    await act(async () => button("Save key")!.click());
    expect(keyField().value).toBe("db-wrong");
    expect(host.querySelector(".error")!.textContent).toBe(
      "Databento is limiting requests or unavailable (429). Wait a moment and save the key again.",
    );
  });

  it("shows what is really stored after a save that failed half-way", async () => {
    // The credential store took the key, then the settings file could not be written.
    type(keyField(), "db-new");
    const save = later<DataSettings>();
    commands.saveDatabentoKey.mockReturnValueOnce(save.promise);
    commands.dataSettings.mockResolvedValueOnce({ databento_key_set: true, databento_serves_opra: false });
    click("Save key");
    await save.fail({ error: "settings", detail: { error: "io", detail: "no space left on device (os error 28)" } });
    expect(host.querySelector(".error")!.textContent).toBe("No space left on device (os error 28).");
    expect(host.textContent).toContain("Databento key saved, but it has no OPRA licence yet");
    expect(button("Save key")!.disabled).toBe(false);
  });

  it("shows what is really stored after a clear that failed half-way", async () => {
    commands.saveDatabentoKey.mockResolvedValueOnce(KEY_WITH_OPRA);
    type(keyField(), "db-key");
    await act(async () => button("Save key")!.click());
    commands.clearDatabentoKey.mockRejectedValueOnce({ error: "settings", detail: { error: "io", detail: "read-only file system" } });
    commands.dataSettings.mockResolvedValueOnce(NO_KEY);
    await act(async () => button("Clear key")!.click());
    expect(host.querySelector(".error")!.textContent).toBe("Read-only file system.");
    expect(host.textContent).toContain("No Databento key saved");
    expect(button("Clear key")).toBeUndefined();
  });
});
