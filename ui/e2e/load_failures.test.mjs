// Loads that bring no new chain, walked on the Data screen against the fixtures' fake Theta
// Terminal: a root with no quotes, a window refused for the free memory the test host
// states, a Cancel while the window is read back from the cache, and a load that released
// the loaded chain to make room and then did not finish. The test host holds a read-back
// at its gate until the test opens it, so the page's reading line stands as long as the
// walk needs, however quickly the fixtures' few days would be read. What the page shows
// while a load runs is recorded by the page itself, as in data.test.mjs.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startFixtures } from "./fixtures.mjs";
import { openShell } from "./harness.mjs";

const stopped = "Load stopped. Days already downloaded stay cached, so loading this window again resumes.";
const releasedNote = "The loaded chain was released to make room for this window.";

describe("loads that bring no new chain", () => {
  let world, bench, page, host;
  before(async () => {
    world = await startFixtures();
    bench = await openShell({ args: world.hostArgs() });
    ({ page, host } = bench);
  });
  after(async () => {
    await bench?.close();
    await world?.stop();
  });

  const tab = (name) => bench.tab(name);
  const data = () => tab("Data");
  const fact = (screen, label) => screen.locator(".strip .fact", { hasText: label }).locator(".fact-value");
  const facts = (screen) => screen.locator(".strip-head .fact").allTextContents();
  const errorLine = (screen) => screen.locator(".block", { hasText: "Window" }).locator(".error");
  const note = (screen) => screen.getByText(releasedNote);
  // The line above a result: right above the tiles, or above the Results block.
  const resultLine = (screen) =>
    screen.locator(".panel > p.error:is(:has(+ .stats), :has(+ section.block .heatmap))").allTextContents();

  /** Starts a load of `root` over the days `from`..`to` at 1-minute bars. */
  async function startLoad(from, to, root = "SPXW") {
    const screen = await data();
    await screen.getByText("Theta Terminal v3 answering on port 25503").waitFor();
    const field = (label) => screen.locator("label.field").filter({ hasText: new RegExp(`^${label}`) }).locator("input, select");
    await field("Option root").fill(root);
    await field("From").fill(from);
    await field("To").fill(to);
    await field("Interval").selectOption({ label: "1 min" });
    await screen.getByRole("button", { name: "Load chain" }).click();
    return screen;
  }

  /** A load to its end: the Data screen with its button reading "Load chain" again. */
  async function load(from, to, root) {
    const screen = await startLoad(from, to, root);
    await screen.getByRole("button", { name: "Load chain" }).waitFor();
    return screen;
  }

  /** From now on the page records each state of the running load's line and its stop
   *  button ("<line> · <button>"); `loadStates()` reads them back. */
  const recordLoadStates = () =>
    page.evaluate(() => {
      const strip = document.querySelector(".section:not([hidden]) .strip");
      const state = () => {
        const line = strip.querySelector(".load");
        const button = [...strip.querySelectorAll("button")].find((b) => /^(Cancel|Stopping…)$/.test(b.textContent));
        return line && button && `${line.textContent} · ${button.textContent}${button.disabled ? " (disabled)" : ""}`;
      };
      window.__loadStates = [];
      new MutationObserver(() => {
        const now = state();
        if (now && window.__loadStates.at(-1) !== now) window.__loadStates.push(now);
      }).observe(strip, { childList: true, subtree: true, characterData: true, attributes: true });
    });
  const loadStates = () => page.evaluate(() => window.__loadStates);

  /** Presses Cancel on the held read-back, lets it go on, and waits for the load's end. */
  async function cancelHeldReadBack(screen) {
    await screen.getByRole("button", { name: "Cancel" }).click();
    await screen.getByRole("button", { name: "Stopping…" }).waitFor();
    await host.openReadBack();
    await screen.getByRole("button", { name: "Load chain" }).waitFor();
  }

  it("keeps the SPXW chain when a load of SPXQ finds no quotes at the Terminal", async () => {
    let screen = await load("2024-03-04", "2024-03-05");
    assert.equal(await errorLine(screen).count(), 0);
    assert.equal(await fact(screen, "Root").textContent(), "SPXW");

    screen = await load("2024-03-04", "2024-03-05", "SPXQ");
    assert.equal(
      await errorLine(screen).textContent(),
      "SPXQ has no quotes from 2024-03-04 to 2024-03-05. Check the option root and the dates.",
    );
    assert.equal(await fact(screen, "Root").textContent(), "SPXW");
    assert.equal(await fact(screen, "Window").textContent(), "2024-03-04 → 2024-03-05");
    await bench.screenshots("load-no-quotes");
  });

  it("refuses a window larger than the free memory and keeps the loaded chain", async () => {
    // No memory free but what the loaded chain would give back: a week does not fit there.
    await host.stateMemory(0);
    const screen = await load("2024-03-04", "2024-03-08");
    await host.stateMemory();
    assert.match(
      await errorLine(screen).textContent(),
      /^This window needs about \d[\d.]* [KMG]?B of memory and \d[\d.]* [KMG]?B is free\. Load fewer days or a lower Max DTE\.$/,
    );
    assert.equal(await note(screen).count(), 0);
    assert.equal(await fact(screen, "Window").textContent(), "2024-03-04 → 2024-03-05");
    await bench.screenshots("load-memory-refused");
  });

  it("cancels a load while it reads its window from the cache, and keeps the loaded chain", async () => {
    // The refused load stored the week's other days: all five are in the cache now.
    await host.holdReadBack();
    await data();
    await recordLoadStates();
    const screen = await startLoad("2024-03-04", "2024-03-08");
    const reading = "Reading 5 days from the cache…";
    await screen.locator(".load", { hasText: reading }).waitFor();
    await bench.screenshots("load-reading");
    await cancelHeldReadBack(screen);
    assert.deepEqual(await loadStates(), [
      "Checking what is already on this machine. · Cancel",
      `${reading} · Cancel`,
      `${reading} · Stopping… (disabled)`,
    ]);
    assert.equal(await errorLine(screen).textContent(), stopped);
    assert.equal(await fact(screen, "Window").textContent(), "2024-03-04 → 2024-03-05");
    await bench.screenshots("load-reading-cancelled");
  });

  it("releases the loaded chain to make room, and goes on saying so once that load is cancelled", async () => {
    let screen = await load("2024-03-04", "2024-03-08");
    assert.equal(await fact(screen, "Window").textContent(), "2024-03-04 → 2024-03-08");
    const backtests = await tab("Backtests");
    await backtests.getByRole("button", { name: "Run backtest" }).click();
    await backtests.locator(".stats").waitFor();
    await backtests.getByRole("button", { name: "Run backtest" }).waitFor();
    const sweeps = await tab("Sweeps");
    await sweeps.getByRole("button", { name: "Run 12 combinations" }).click();
    await sweeps.locator(".heatmap").waitFor();
    await sweeps.getByRole("button", { name: "Run 12 combinations" }).waitFor();

    // A day fits only in the memory the loaded week gives back.
    await host.stateMemory(0);
    await host.holdReadBack();
    screen = await startLoad("2024-03-06", "2024-03-06");
    await screen.locator(".load", { hasText: "Reading 1 day from the cache…" }).waitFor();
    await host.stateMemory();
    await note(screen).waitFor();
    assert.deepEqual(await facts(screen), ["Datagenerated chain"]);
    await bench.screenshots("load-released");

    const line = "This result is from SPXW 2024-03-04 → 2024-03-08, which is no longer loaded. Run again to use the generated chain.";
    for (const name of ["Backtests", "Sweeps"]) {
      const other = await tab(name);
      assert.deepEqual(await facts(other).then((f) => f.slice(0, 1)), ["Datagenerated chain"], name);
      assert.deepEqual(await resultLine(other), [line], name);
      await bench.screenshots(`load-released-${name.toLowerCase()}`, () =>
        other.locator(".panel > p.error").first().scrollIntoViewIfNeeded(),
      );
    }

    screen = await data();
    await cancelHeldReadBack(screen);
    assert.equal(await errorLine(screen).textContent(), stopped);
    assert.equal(await note(screen).count(), 1);
    assert.deepEqual(await facts(screen), ["Datagenerated chain"]);
    assert.deepEqual(await bench.call("loaded_chain"), { ok: true, value: null });
    await bench.screenshots("load-released-cancelled");
    assert.deepEqual(bench.errors, []);
  });
});
