// @vitest-environment happy-dom
// The editor against answers that arrive late: the default strike is applied to the
// strategy as it stands when the chain answers, and only while the leg still waits for it;
// a save adopts the name the library stored. The commands are stubbed so the test decides
// when each answer arrives; the user flows run against the real back end in the browser
// tests.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { demoStrategy } from "../../test/fixtures";
import type { ChainSummary, StrategySpec } from "../lib/types";

const commands = vi.hoisted(() => ({
  engineVersion: vi.fn(),
  defaultStrategy: vi.fn(),
  loadedChain: vi.fn(),
  savedStrategies: vi.fn(),
  saveStrategy: vi.fn(),
  deleteStrategy: vi.fn(),
  defaultSweep: vi.fn(),
  detectTerminal: vi.fn(),
  dataSettings: vi.fn(),
  cacheUsage: vi.fn(),
  priceOption: vi.fn(),
  appVersion: vi.fn(),
}));
vi.mock("../lib/commands", () => commands);

import { Shell } from "../shell/Shell";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** A promise the test settles when it chooses. */
function later<T>() {
  let settle!: (value: T) => void;
  const promise = new Promise<T>((resolve) => (settle = resolve));
  return { promise, settle: (value: T) => act(async () => settle(value)) };
}

let host: HTMLDivElement;
let unmount: () => void;

beforeEach(async () => {
  for (const f of Object.values(commands)) f.mockReset().mockReturnValue(new Promise(() => {}));
  commands.engineVersion.mockResolvedValue("0.1.0");
  commands.defaultStrategy.mockResolvedValue(demoStrategy());
  commands.loadedChain.mockResolvedValueOnce(null);
  commands.savedStrategies.mockResolvedValue([]);
  host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  await act(async () => root.render(<Shell inHost />));
  unmount = () => act(() => root.unmount());
});

afterEach(() => {
  unmount();
  host.remove();
});

const rows = () => [...host.querySelectorAll<HTMLTableRowElement>("table.legs tbody tr")];
const field = (row: number, label: string) =>
  rows()[row].querySelector<HTMLInputElement & HTMLSelectElement>(`[aria-label="${label}"]`)!;

function choose(select: HTMLSelectElement, value: string) {
  act(() => {
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

function type(input: HTMLInputElement, text: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function click(label: string, row?: number) {
  const scope = row === undefined ? host : rows()[row];
  const button = [...scope.querySelectorAll("button")].find((b) => b.textContent === label)!;
  act(() => button.click());
}

function chainAt(spot: number | null) {
  return { option_root: "SPXW", underlying: "SPX", spot } as ChainSummary;
}

describe("the default strike", () => {
  it("lands on the strategy as edited meanwhile", async () => {
    const chain = later<ChainSummary | null>();
    commands.loadedChain.mockReturnValueOnce(chain.promise);
    choose(field(0, "Strike by"), "absolute");
    expect(field(0, "Strike by").value).toBe("delta"); // mode and value come together
    type(field(0, "Qty"), "3");
    type(field(2, "Qty"), "2");
    await chain.settle(chainAt(5012.4));
    expect(field(0, "Strike by").value).toBe("absolute");
    expect(field(0, "Value").value).toBe("5010");
    expect([field(0, "Qty").value, field(2, "Qty").value]).toEqual(["3", "2"]);
  });

  it("is dropped when the leg chose another mode before the answer", async () => {
    const chain = later<ChainSummary | null>();
    commands.loadedChain.mockReturnValueOnce(chain.promise);
    choose(field(1, "Strike by"), "absolute");
    choose(field(1, "Strike by"), "delta");
    await chain.settle(chainAt(5012.4));
    expect([field(1, "Strike by").value, field(1, "Value").value]).toEqual(["delta", "0.16"]);
  });

  it("is dropped when a leg was removed before the answer", async () => {
    const chain = later<ChainSummary | null>();
    commands.loadedChain.mockReturnValueOnce(chain.promise);
    choose(field(1, "Strike by"), "absolute");
    click("Remove", 0);
    await chain.settle(chainAt(5012.4));
    expect(rows().map((_, i) => field(i, "Strike by").value)).toEqual(["offset_pct", "delta", "offset_pct"]);
  });

  it("is 4700 when the chain query fails", async () => {
    commands.loadedChain.mockRejectedValueOnce("refused");
    choose(field(3, "Strike by"), "absolute");
    await act(async () => {});
    expect(field(3, "Value").value).toBe("4700");
  });
});

describe("a save", () => {
  it("adopts the trimmed name the library stored, so the strategy reads saved", async () => {
    const name = host.querySelector<HTMLInputElement>(".form input")!;
    type(name, "  Condor ");
    const answer = later<StrategySpec[]>();
    commands.saveStrategy.mockReturnValueOnce(answer.promise);
    click("Save strategy");
    expect(commands.saveStrategy).toHaveBeenCalledWith(expect.objectContaining({ name: "  Condor " }));
    await answer.settle([{ ...demoStrategy(), name: "Condor" }]);
    expect(name.value).toBe("Condor");
    expect(host.querySelector(".strip-title")!.textContent).toBe("Condor");
    expect(host.querySelector(".strip .facts")!.textContent).toContain("saved");
    expect(host.querySelector(".strip .facts")!.textContent).not.toContain("unsaved");
    expect(host.querySelector<HTMLSelectElement>(".library-pick")!.value).toBe("Condor");
  });
});
