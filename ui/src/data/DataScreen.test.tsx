// @vitest-environment happy-dom
// The Data screen against answers the test decides: when a load can start, what a failed
// key save leaves on the screen, and that a stopped load keeps the chain. The user's own
// flows run against the real back end in the browser tests.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ChainSummary, DataSettings } from "../lib/types";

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
let probe: ReturnType<typeof later<"v3" | "v2" | null>>;

beforeEach(async () => {
  for (const f of Object.values(commands)) f.mockReset().mockReturnValue(new Promise(() => {}));
  probe = later();
  commands.detectTerminal.mockReturnValueOnce(probe.promise);
  commands.cacheUsage.mockResolvedValue([]);
  commands.dataSettings.mockResolvedValueOnce(NO_KEY);
  loaded = [];
  host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  await act(async () => root.render(<DataScreen chain={null} onLoaded={(c) => loaded.push(c)} />));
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
