// No position opens in options that its own bar settles, walked as a new user met it: the
// demonstration iron condor on the generated chain, edited on the Strategies screen to
// strikes by % from spot, DTE 0, a new entry whenever the last one closes and every exit
// off, so each position runs to its expiry and the next one opens at the 16:00 bar that
// settled it. That entry once took the expiry of its own bar and closed "expiry" at the
// next bar. The trades table shows no expiry, so it is read from what the table shows: a
// PM expiry settles at its day's 16:00 bar, so a trade closed "expiry" at 16:00:00 held
// that day's expiry. The figures are the engine's, so only the times are checked.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { openShell } from "./harness.mjs";

describe("an entry at the bar that settles the last position", () => {
  let bench, page;
  before(async () => {
    bench = await openShell();
    page = bench.page;
    await page.locator(".strip-title", { hasText: "0DTE iron condor" }).first().waitFor();
  });
  after(() => bench?.close());

  const block = (screen, title) =>
    screen.locator("section.block", { has: page.getByRole("heading", { name: title, exact: true }) });
  const field = (screen, title, label) =>
    block(screen, title).locator("label.field", { hasText: label }).locator("input, select");

  it("is edited on the Strategies screen: strikes by % from spot, DTE 0, every exit off", async () => {
    const s = await bench.tab("Strategies");
    const legs = block(s, "Legs").locator("tbody tr");
    // An iron condor 1% and 2% from spot on each side.
    for (const [row, value] of [-1, -2, 1, 2].entries()) {
      await legs.nth(row).getByLabel("Strike by", { exact: true }).selectOption({ label: "% from spot" });
      await legs.nth(row).getByLabel("Value", { exact: true }).fill(String(value));
    }
    await field(s, "Entry", "DTE").fill("0");
    await field(s, "Entry", "Frequency").selectOption({ label: "when the last one closes" });
    for (const label of ["Profit target %", "Stop loss %", "Time ET", "At DTE", "Max days held"]) {
      await field(s, "Exit", label).fill("");
      assert.equal(await field(s, "Exit", label).getAttribute("placeholder"), "off", label);
    }
    assert.equal(await s.locator("[aria-invalid=true]").count(), 0);
    await bench.screenshots("expiry-bar-strategies", () => block(s, "Exit").scrollIntoViewIfNeeded());
  });

  it("opens no trade at 16:00 in that day's expiry, and none closes expiry at the next bar", async () => {
    const b = await bench.tab("Backtests");
    const facts = Object.fromEntries(
      await b.locator(".strip .fact").evaluateAll((fs) =>
        fs.map((f) => [f.querySelector(".muted").textContent, f.querySelector(".fact-value").textContent]),
      ),
    );
    assert.equal(facts.DTE, "0");
    assert.equal(facts.Entry, "on exit, 09:35 ET");
    await b.getByRole("button", { name: "Run backtest" }).click();
    await b.locator(".stats").waitFor();
    await b.getByRole("button", { name: "Run backtest" }).waitFor();
    assert.equal(await b.locator(".panel > p.error").count(), 0);

    // The table renders the rows in view: scroll through it and keep each row by its rank.
    const rows = new Map();
    const content = page.locator(".content");
    await b.locator("table.trades").evaluate((t) => t.scrollIntoView({ block: "start" }));
    for (let more = true; more; ) {
      await page.evaluate(() => new Promise(requestAnimationFrame));
      for (const cells of await b
        .locator("table.trades tbody tr:not([aria-hidden])")
        .evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)))) {
        rows.set(Number(cells[0]), cells);
      }
      more = await content.evaluate((c) => c.scrollTop + c.clientHeight < c.scrollHeight && (c.scrollTop += c.clientHeight - 40) > 0);
    }
    const count = Number(/^Trades \((\d+)\)$/.exec(await b.getByRole("heading", { name: /^Trades/ }).textContent())[1]);
    assert.ok(count > 0);
    assert.equal(rows.size, count);

    const trades = [...rows.values()].map(([rank, entry, exit, reason]) => {
      const [entryDate, entryTime] = entry.split(" ");
      const [exitTime, exitDate = entryDate] = exit.split(" ").reverse();
      return { rank, entryDate, entryTime, exitDate, exitTime, reason };
    });
    // Every rule off: a position runs to its expiry, or to the chain's end.
    for (const t of trades) assert.match(t.reason, /^(expiry|end of data)$/, `#${t.rank}`);
    // The next one opens at the bar that settled it, so the walk meets entries at 16:00.
    assert.ok(trades.some((t) => t.entryTime === "16:00"), "no trade enters at 16:00");
    for (const t of trades.filter((t) => t.reason === "expiry")) {
      const shown = `#${t.rank} enters ${t.entryDate} ${t.entryTime} and closes expiry at ${t.exitDate} ${t.exitTime}`;
      // Settled at 16:00 of its expiry day, never at the first bar of the day after.
      assert.equal(t.exitTime, "16:00:00", shown);
      // So one opened at 16:00 held a later day's expiry, and ran a session or more.
      if (t.entryTime === "16:00") assert.ok(t.exitDate > t.entryDate, shown);
    }

    const tradesBlock = b.locator("section.block", { has: page.getByRole("heading", { name: /^Trades/ }) });
    await bench.screenshots("expiry-bar-trades", () => tradesBlock.evaluate((t) => t.scrollIntoView()));
    assert.deepEqual(bench.errors, []);
  });
});
