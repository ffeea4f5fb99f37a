// Fields a run refuses, walked as a new user met them: a stop loss of -5 (taken unmarked, it
// closed every trade at once) and entry and exit times of "25:00" (unmarked, the run came
// back with the engine's "Expected a time as HH:MM"). Each is marked while typed, and no
// backtest or sweep is sent while one is there; a sweep whose axis replaces the field runs.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { openShell } from "./harness.mjs";

const BAD = "rgb(201, 74, 59)";

describe("fields a run refuses", () => {
  let bench, page;
  const sent = []; // the commands the page sent, in order
  before(async () => {
    bench = await openShell({
      prepare: (p) =>
        p.on("websocket", (ws) =>
          ws.on("framesent", ({ payload }) => sent.push(JSON.parse(String(payload).slice(String(payload).indexOf("\n") + 1))[1])),
        ),
    });
    page = bench.page;
    await page.locator(".strip-title", { hasText: "0DTE iron condor" }).first().waitFor();
  });
  after(() => bench?.close());

  const tab = (name) => bench.tab(name);
  const field = (screen, block, label) =>
    screen
      .locator("section.block", { has: page.getByRole("heading", { name: block, exact: true }) })
      .locator("label.field", { hasText: label })
      .locator("input");
  /** The field's text, whether it is marked, and its border's colour. */
  const shown = (input) =>
    input.evaluate((e) => [e.value, e.getAttribute("aria-invalid") === "true", getComputedStyle(e).borderTopColor]);
  const refusal = (screen) => screen.locator(".panel > p.error").first();

  it("marks a stop loss of -5, a profit target of 0 and times of 25:00 as they are typed", async () => {
    const s = await tab("Strategies");
    await field(s, "Exit", "Stop loss %").fill("-5");
    await field(s, "Exit", "Profit target %").fill("0");
    await field(s, "Entry", "Time ET").fill("25:00");
    await field(s, "Exit", "Time ET").fill("25:00");
    for (const [block, label, text] of [
      ["Exit", "Stop loss %", "-5"],
      ["Exit", "Profit target %", "0"],
      ["Entry", "Time ET", "25:00"],
      ["Exit", "Time ET", "25:00"],
    ]) {
      assert.deepEqual(await shown(field(s, block, label)), [text, true, BAD], `${block} ${label}`);
    }
    // The fields beside them are not marked.
    assert.equal((await shown(field(s, "Exit", "At DTE")))[1], false);
    await bench.screenshots("refused-strategies", () => field(s, "Exit", "Time ET").scrollIntoViewIfNeeded());
  });

  it("sends no backtest while they are there, and says which fields and why", async () => {
    const b = await tab("Backtests");
    const run = b.getByRole("button", { name: "Run backtest" });
    assert.ok(await run.isDisabled());
    assert.equal(
      await refusal(b).textContent(),
      "The entry Time ET needs a time as HH:MM from 00:00 to 23:59, Profit target % needs a number above 0, " +
        "Stop loss % needs a number above 0 and the exit Time ET needs a time as HH:MM from 00:00 to 23:59. " +
        "Correct the marked fields under Strategies to run.",
    );
    await run.click({ force: true });
    await bench.screenshots("refused-backtests");
    assert.equal(await b.locator(".stats").count(), 0);
    assert.ok(!sent.includes("run_synthetic_backtest"));
  });

  it("sends no sweep while a field no axis replaces is refused", async () => {
    const s = await tab("Sweeps");
    // The default axes sweep the profit target and the stop loss, so only the times stand.
    const run = s.getByRole("button", { name: "Run 12 combinations" });
    assert.ok(await run.isDisabled());
    assert.equal(
      await refusal(s).textContent(),
      "The entry Time ET needs a time as HH:MM from 00:00 to 23:59 and the exit Time ET needs a time as HH:MM " +
        "from 00:00 to 23:59. Correct the marked fields under Strategies to run.",
    );
    await run.click({ force: true });
    await bench.screenshots("refused-sweeps");
    assert.ok(!sent.includes("run_synthetic_sweep"));
  });

  it("runs once the times are mended, the sweep replacing the stop loss, the backtest still refusing it", async () => {
    const st = await tab("Strategies");
    await field(st, "Entry", "Time ET").fill("09:35");
    await field(st, "Exit", "Time ET").fill("15:45");
    await field(st, "Exit", "Profit target %").fill("50");
    assert.equal(await st.locator("[aria-invalid=true]").count(), 1);

    const s = await tab("Sweeps");
    assert.equal(await refusal(s).count(), 0);
    await s.getByRole("button", { name: "Run 12 combinations" }).click();
    await s.locator(".heatmap").waitFor();
    assert.ok(sent.includes("run_synthetic_sweep"));

    const b = await tab("Backtests");
    assert.equal(
      await refusal(b).textContent(),
      "Stop loss % needs a number above 0. Correct the marked field under Strategies to run.",
    );
    await field(await tab("Strategies"), "Exit", "Stop loss %").fill("150");
    await tab("Backtests");
    await b.getByRole("button", { name: "Run backtest" }).click();
    await b.locator(".stats").waitFor();
    assert.equal(await b.locator(".panel > p.error").count(), 0);
    assert.ok(sent.includes("run_synthetic_backtest"));
    assert.deepEqual(bench.errors, []);
  });
});
