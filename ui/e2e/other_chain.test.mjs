// A result that stands under another chain, walked as a new user met it: the demonstration
// backtest and sweep run on the generated chain, then SPXW loaded from the fixtures' fake
// Terminal. The result stays until the next successful run, and a line above it says which
// chain it is from and which a run would use now. The figures are the engine's, so only
// their staying put is checked.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startFixtures } from "./fixtures.mjs";
import { openShell } from "./harness.mjs";

describe("a result from another chain", () => {
  let world, bench, page;
  before(async () => {
    world = await startFixtures();
    bench = await openShell({ args: world.hostArgs() });
    page = bench.page;
  });
  after(async () => {
    await bench?.close();
    await world?.stop();
  });

  const tab = (name) => bench.tab(name);
  const backtests = () => tab("Backtests");
  const sweeps = () => tab("Sweeps");
  const tiles = (screen) => screen.locator(".stats .stat").allTextContents();
  const cells = (screen) => screen.locator(".heatmap .cell").allTextContents();
  // The line stands right above the tiles, or above the Results block.
  const lineOf = (screen) =>
    screen.locator(".panel > p.error:is(:has(+ .stats), :has(+ section.block .heatmap))").allTextContents();

  async function load(from, to, interval) {
    const data = await tab("Data");
    await data.getByText("Theta Terminal v3 answering on port 25503").waitFor();
    const field = (label) => data.locator("label.field").filter({ hasText: new RegExp(`^${label}`) }).locator("input, select");
    await field("From").fill(from);
    await field("To").fill(to);
    await field("Interval").selectOption({ label: interval });
    await data.getByRole("button", { name: "Load chain" }).click();
    await data.getByRole("button", { name: "Loading…" }).waitFor({ state: "detached" });
    assert.equal(await data.locator(".block", { hasText: "Window" }).locator(".error").count(), 0);
    return data;
  }

  async function runBacktest() {
    const screen = await backtests();
    await screen.getByRole("button", { name: "Run backtest" }).click();
    await screen.getByRole("button", { name: "Run backtest" }).waitFor();
    await screen.locator(".stats").waitFor();
    return screen;
  }

  let generatedTiles, generatedCells;

  it("keeps the generated chain's result under a loaded chain, and says so above it", async () => {
    generatedTiles = await tiles(await runBacktest());
    const sweep = await sweeps();
    await sweep.getByRole("button", { name: "Run 12 combinations" }).click();
    await sweep.locator(".heatmap").waitFor();
    await sweep.getByRole("button", { name: "Run 12 combinations" }).waitFor();
    generatedCells = await cells(sweep);
    assert.deepEqual(await lineOf(sweep), []);

    const data = await load("2024-03-04", "2024-03-08", "5 min");
    assert.equal(await data.locator(".strip .fact", { hasText: "Bars" }).locator(".fact-value").textContent(), "395");

    const line = "This result is from the generated chain. Run again to use SPXW 2024-03-04 → 2024-03-08.";
    const b = await backtests();
    assert.deepEqual(await b.locator(".strip-head .fact").allTextContents(), [
      "RootSPXW",
      "Window2024-03-04 → 2024-03-08",
      "Bars395",
      "Sourcedownloaded via Terminal v3",
    ]);
    assert.deepEqual(await lineOf(b), [line]);
    assert.deepEqual(await tiles(b), generatedTiles);
    await bench.screenshots("other-chain-backtests");

    const s = await sweeps();
    assert.deepEqual(await lineOf(s), [line]);
    assert.deepEqual(await cells(s), generatedCells);
    await bench.screenshots("other-chain-sweeps", () => s.locator(".block", { hasText: "Results" }).scrollIntoViewIfNeeded());
  });

  it("drops the line once a run uses the loaded chain, and names another window loaded after it", async () => {
    const b = await runBacktest();
    assert.deepEqual(await lineOf(b), []);

    await load("2024-03-04", "2024-03-05", "5 min");
    assert.deepEqual(await lineOf(await backtests()), [
      "This result is from SPXW 2024-03-04 → 2024-03-08. Run again to use SPXW 2024-03-04 → 2024-03-05.",
    ]);
    // The sweep was never run again: its result is still the generated chain's.
    const s = await sweeps();
    assert.deepEqual(await lineOf(s), [
      "This result is from the generated chain. Run again to use SPXW 2024-03-04 → 2024-03-05.",
    ]);
    assert.deepEqual(await cells(s), generatedCells);
  });

  it("takes the same window loaded again for the same chain, and tells apart one at another interval", async () => {
    // Now all from the cache, but the same chain: no line.
    await load("2024-03-04", "2024-03-08", "5 min");
    assert.deepEqual(await lineOf(await backtests()), []);

    await load("2024-03-04", "2024-03-08", "1 min");
    const b = await backtests();
    assert.deepEqual(await lineOf(b), [
      "This result is from an earlier load of SPXW 2024-03-04 → 2024-03-08 (395 bars). Run again to use the one loaded now (1,955 bars).",
    ]);
    await bench.screenshots("other-chain-interval");
    assert.deepEqual(bench.errors, []);
  });
});
