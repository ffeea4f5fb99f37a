// The Backtests screen and the result charts in a real browser against the real command
// handler, tried as a new user would: run on the generated chain and read the tiles
// against the engine's own result, switch tabs while a run is under way, export through
// the save dialog, and the screens of a failed run, of a run not sent and of a run without
// trades.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { openShell, rewriteAnswers } from "./harness.mjs";

const cents = new Intl.NumberFormat("en-US", { style: "currency", currency: "USD", minimumFractionDigits: 2 });
const money = (n) => cents.format(n).replace(/^-\$0\.00$/, "$0.00");

/** The tiles as the engine's statistics should read on them: [label, value, line under]. */
function expectedTiles(st) {
  const base = st.final_equity - st.total_pnl;
  return [
    ["Total P&L", money(st.total_pnl), base > 0 ? `${((st.total_pnl / base) * 100).toFixed(2)}%` : ""],
    ["CAGR", `${st.cagr.toFixed(2)}%`, ""],
    ["Max drawdown", money(st.max_drawdown > 0 ? -st.max_drawdown : 0), st.max_drawdown_pct > 0 ? `-${st.max_drawdown_pct.toFixed(2)}%` : "0.00%"],
    ["Win rate", st.wins + st.losses > 0 ? `${st.win_rate.toFixed(1)}%` : "—", `${st.wins} of ${st.wins + st.losses}`],
    ["Profit factor", st.profit_factor === null ? "—" : st.profit_factor.toFixed(2), st.profit_factor === null && st.wins > 0 ? "no losses" : ""],
    ["Avg win", st.wins > 0 ? money(st.avg_win) : "—", ""],
    ["Avg loss", st.losses > 0 ? money(-st.avg_loss) : "—", ""],
    ["Peak margin", money(st.max_margin_used), `${st.max_margin_pct.toFixed(1)}% of account`],
  ];
}

function screen(page) {
  const section = page.locator(".section").nth(1);
  const block = (title) =>
    section.locator("section.block", { has: page.getByRole("heading", { name: title, exact: true }) });
  return {
    section,
    run: () => section.getByRole("button", { name: /^(Run backtest|Running…)$/ }),
    tiles: () =>
      section.locator(".stats .stat").evaluateAll((tiles) =>
        tiles.map((t) => [...t.children].map((c) => c.textContent)),
      ),
    view: () => section.locator(".field.inline select"),
    block,
    error: () => section.locator(":scope > .panel > p.error"),
    // The rendered rows of trades (the table renders those in view, and hidden rows for the
    // others' room and for the column widths), and the count of trades it lists.
    rows: () => section.locator("table.trades tbody tr:not([aria-hidden])"),
    listed: async () => Number(await section.locator("table.trades").getAttribute("aria-rowcount")) - 1,
  };
}

async function openBacktests(options) {
  const bench = await openShell(options);
  await bench.page.locator(".strip-title", { hasText: /./ }).first().waitFor();
  await bench.page.getByRole("button", { name: "Backtests", exact: true }).click();
  return bench;
}

async function runAndWait(s) {
  await s.run().click();
  await s.section.locator(".stats").waitFor();
  await s.section.getByRole("button", { name: "Run backtest" }).waitFor();
}

describe("a run on the generated chain", () => {
  let bench;
  let s;
  let result;
  before(async () => {
    bench = await openBacktests();
    s = screen(bench.page);
    const spec = (await bench.call("default_strategy")).value;
    result = (await bench.call("run_synthetic_backtest", { req: { spec } })).value;
  });
  after(() => bench?.close());

  it("says a generated chain will be used before the first run", async () => {
    assert.equal(
      await s.section.locator("p.note").first().textContent(),
      "No chain is loaded, so a run uses a generated one. Load real history under Data.",
    );
    assert.deepEqual(
      await s.section.locator(".strip .fact").allTextContents(),
      ["Datagenerated chain", "UnderlyingSYNTH", "Legs4", "DTE0", "Entrydaily, 09:35 ET", "Sizing1 contract", "Max open1"],
    );
    await bench.screenshot("backtests-before-run");
  });

  it("shows the tiles of the engine's result", async () => {
    await runAndWait(s);
    assert.ok(result.trades.length > 0);
    assert.deepEqual(await s.tiles(), expectedTiles(result.stats));
    assert.equal(
      await s.section.getByRole("heading", { name: /^Trades/ }).textContent(),
      `Trades (${result.trades.length})`,
    );
    assert.equal(await s.listed(), Math.min(result.trades.length, 300));
    const first = result.trades[0];
    const cells = await s.rows().first().locator("td").allTextContents();
    assert.equal(cells[0], "1");
    assert.equal(cells[3], { profit_target: "profit target", stop_loss: "stop loss", time_of_day: "time exit" }[first.reason] ?? cells[3]);
    assert.equal(cells[6], money(first.pnl));
    await bench.screenshot("backtests-equity");
    // Scrolled to the table's end, the last listed trade is there, and no row is missing
    // on the way down.
    const ranks = new Set();
    const content = bench.page.locator(".content");
    for (let more = true; more; ) {
      more = await content.evaluate((c) => c.scrollTop + c.clientHeight < c.scrollHeight && (c.scrollTop += c.clientHeight) > 0);
      await bench.page.evaluate(() => new Promise(requestAnimationFrame));
      for (const rank of await s.section.locator("table.trades tbody tr:not([aria-hidden]) td.rank").allTextContents()) ranks.add(Number(rank));
    }
    const listed = await s.listed();
    assert.equal(ranks.size, listed);
    assert.ok(ranks.has(1) && ranks.has(listed));
    await bench.screenshot("backtests-trades");
  });

  it("draws every view of the result", async () => {
    const equity = s.section.getByRole("img", { name: "Equity curve" });
    assert.equal(await equity.locator("text.tick").count() >= 7, true);
    const labels = await equity.locator("text.tick").allTextContents();
    assert.equal(new Set(labels.slice(0, 7)).size, 7, `equity labels repeat: ${labels}`);
    for (const [view, title, shot] of [
      ["drawdown", "Drawdown", "backtests-drawdown"],
      ["monthly", "Monthly returns", "backtests-monthly"],
      ["distribution", "P&L distribution", "backtests-distribution"],
      ["exits", "Exit reasons", "backtests-exits"],
    ]) {
      await s.view().selectOption(view);
      await s.block(title).waitFor();
      await s.block(title).scrollIntoViewIfNeeded();
      await bench.screenshot(shot);
    }
    assert.equal(await s.section.locator(".breakdown-row").count() > 0, true);
    const counts = await s.section.locator(".breakdown-count").allTextContents();
    assert.equal(counts.map(Number).reduce((a, b) => a + b, 0), result.trades.length);
    await s.view().selectOption("equity");
  });

  it("exports the trades through the save dialog in export_backtest_csv's layout", async () => {
    const dir = mkdtempSync(join(tmpdir(), "quandrel-export-"));
    try {
      const path = join(dir, "trades.csv");
      bench.host.saveDialogAnswers(path);
      await s.section.getByRole("button", { name: "Export trades" }).click();
      await s.section.getByText(`Saved to ${path}`).waitFor();
      const text = readFileSync(path, "utf8");
      assert.ok(text.endsWith("\n") && !text.includes("\r"));
      const [header, ...rows] = text.slice(0, -1).split("\n");
      const legs = Math.max(...result.trades.map((t) => t.legs.length));
      const legColumns = Array.from({ length: legs }, (_, i) =>
        ["type", "side", "quantity", "strike", "expiry", "entry_price", "exit_price"].map((c) => `leg${i + 1}_${c}`),
      ).flat();
      assert.deepEqual(header.split(","), [
        "entry_date", "entry_time", "exit_date", "exit_time", "exit_reason",
        "entry_value", "exit_value", "commissions", "pnl", "margin", ...legColumns,
      ]);
      assert.equal(rows.length, result.trades.length);
      const iso = (day) => new Date(day * 86_400_000).toISOString().slice(0, 10);
      const hhmm = (m) => `${String(Math.floor(m / 60)).padStart(2, "0")}:${String(m % 60).padStart(2, "0")}`;
      rows.forEach((row, i) => {
        const t = result.trades[i];
        const c = row.split(",");
        assert.equal(c.length, 10 + 7 * legs);
        assert.deepEqual(c.slice(0, 4), [
          iso(t.entry_time.date), hhmm(t.entry_time.minute_et),
          iso(t.exit_time.date), `${hhmm(t.exit_time.minute_et)}:${String(t.exit_second).padStart(2, "0")}`,
        ]);
        [t.entry_value, t.exit_value, t.commissions, t.pnl, t.margin].forEach((v, k) => {
          assert.match(c[5 + k], /^-?\d+\.\d\d$/);
          assert.ok(Math.abs(Number(c[5 + k]) - v) <= 0.005, `${c[5 + k]} is not ${v}`);
        });
        t.legs.forEach((leg, n) => {
          const g = c.slice(10 + 7 * n, 17 + 7 * n);
          assert.deepEqual(g.slice(0, 3), [leg.option_type, leg.side, String(leg.quantity)]);
          assert.equal(Number(g[3]), leg.strike);
          assert.equal(g[4], iso(leg.expiry));
          assert.ok(Math.abs(Number(g[5]) - leg.entry_price) <= 0.00005 && /^\d+\.\d{4}$/.test(g[5]));
        });
      });

      const stats = join(dir, "stats.csv");
      bench.host.saveDialogAnswers(stats);
      await s.section.getByRole("button", { name: "Export stats" }).click();
      await s.section.getByText(`Saved to ${stats}`).waitFor();
      const lines = readFileSync(stats, "utf8").trimEnd().split("\n");
      assert.equal(lines.length, 16);
      assert.equal(lines[1], `trades,${result.stats.trades}`);

      // A dismissed dialog is no failure and shows nothing.
      bench.host.saveDialogAnswers();
      await s.section.getByRole("button", { name: "Export equity" }).click();
      await bench.page.waitForFunction(() =>
        [...document.querySelectorAll(".exports button")].every((b) => !b.disabled),
      );
      assert.equal(await s.section.locator(".exports .path").count(), 0);
      await bench.screenshot("backtests-exported");
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    assert.deepEqual(bench.errors, []);
  });
});

describe("a run of 2,000 trades, every one listed", () => {
  it("scrolls through every trade, columns as wide throughout, and is whole again after another tab", async () => {
    // The engine's trades, repeated to 2,000, one with a P&L that widens its column.
    const bench = await openBacktests({
      prepare: (page) =>
        rewriteAnswers(page, (command, [after, ok, value]) => {
          if (command !== "run_synthetic_backtest" || !ok) return null;
          const trades = Array.from({ length: 2000 }, (_, i) => ({ ...value.trades[i % value.trades.length] }));
          trades[1234].pnl = -123_456.78;
          return [after, ok, { ...value, trades }];
        }),
    });
    try {
      const s = screen(bench.page);
      const spec = (await bench.call("default_strategy")).value;
      const { trades } = (await bench.call("run_synthetic_backtest", { req: { spec } })).value;
      await runAndWait(s);
      await s.section.getByRole("button", { name: "Show all 2,000 trades" }).click();
      assert.equal(await s.listed(), 2000);
      const content = bench.page.locator(".content");
      const widths = () => s.section.locator("table.trades th").evaluateAll((hs) => hs.map((h) => h.getBoundingClientRect().width));
      // The rows in view, as texts, and the pixels of the table's body in view that no
      // rendered row covers (below the half of the heading's rule that the body holds).
      const inView = () =>
        s.section.locator("table.trades tbody").evaluate((body) => {
          const view = document.querySelector(".content").getBoundingClientRect();
          const box = body.getBoundingClientRect();
          const rows = [...body.rows].filter((r) => !r.hasAttribute("aria-hidden")).map((r) => [r, r.getBoundingClientRect()]);
          let uncovered = 0;
          for (let y = Math.max(view.top, box.top + 1); y < Math.min(view.bottom, box.bottom); y++) {
            if (!rows.some(([, b]) => b.top <= y && y < b.bottom)) uncovered++;
          }
          const seen = rows.filter(([, b]) => b.bottom > view.top && b.top < view.bottom);
          return { rows: seen.map(([r]) => [...r.cells].map((c) => c.textContent)), uncovered };
        });
      const frame = () => bench.page.evaluate(() => new Promise(requestAnimationFrame));
      const columns = await widths();
      const seen = new Map();
      await s.section.locator("table.trades").evaluate((t) => t.scrollIntoView({ block: "start" }));
      for (let more = true; more; ) {
        await frame();
        const { rows, uncovered } = await inView();
        assert.equal(uncovered, 0);
        for (const cells of rows) seen.set(Number(cells[0]), cells);
        assert.deepEqual(await widths(), columns);
        more = await content.evaluate((c) => c.scrollTop + c.clientHeight < c.scrollHeight && (c.scrollTop += c.clientHeight - 40) > 0);
      }
      assert.equal(seen.size, 2000);
      trades.forEach((t, i) => assert.equal(seen.get(i + 1)[6], money(t.pnl), `row ${i + 1}`));
      assert.equal(seen.get(1235)[6], "-$123,456.78");
      await bench.screenshot("backtests-trades-end");
      await content.evaluate((c) => (c.scrollTop = c.scrollHeight / 2));
      await frame();
      await bench.screenshot("backtests-trades-middle");
      // Away to another tab and back: whatever the scroll position then, the rows in view are there.
      await bench.page.getByRole("button", { name: "Strategies", exact: true }).click();
      await bench.page.getByRole("button", { name: "Backtests", exact: true }).click();
      await frame();
      assert.equal((await inView()).uncovered, 0);
      assert.deepEqual(bench.errors, []);
    } finally {
      await bench.close();
    }
  });
});

describe("a run while another tab is shown", () => {
  it("finishes there and is shown on coming back", async () => {
    let release;
    const held = new Promise((resolve) => (release = resolve));
    const bench = await openBacktests({
      prepare: (page) =>
        page.routeWebSocket(/\/__quandrel\/ipc$/, (ws) => {
          const server = ws.connectToServer();
          const runs = new Set();
          ws.onMessage((m) => {
            const end = m.indexOf("\n");
            if (JSON.parse(m.slice(end + 1))[1] === "run_synthetic_backtest") runs.add(m.slice(0, end));
            server.send(m);
          });
          server.onMessage(async (m) => {
            if (m[0] === "a" && runs.has(m.slice(1, m.indexOf("\n")))) await held;
            ws.send(m);
          });
        }),
    });
    try {
      const s = screen(bench.page);
      await s.run().click();
      await s.section.getByRole("button", { name: "Running…" }).waitFor();
      assert.equal(await s.run().isDisabled(), true);
      await bench.page.getByRole("button", { name: "Strategies", exact: true }).click();
      release();
      await bench.page.waitForFunction(() => document.querySelectorAll(".section")[1].querySelector(".stats"));
      await bench.page.getByRole("button", { name: "Backtests", exact: true }).click();
      assert.equal(await s.section.locator(".stats .stat").count(), 8);
      assert.equal(await s.run().textContent(), "Run backtest");
      assert.deepEqual(bench.errors, []);
    } finally {
      await bench.close();
    }
  });
});

describe("strategies the engine refuses or that never trade", () => {
  let bench;
  let s;
  before(async () => {
    bench = await openShell();
    s = screen(bench.page);
    const spec = (await bench.call("default_strategy")).value;
    writeFileSync(
      join(bench.host.dataDir, "strategies.json"),
      JSON.stringify([
        { ...spec, name: "A no legs", legs: [] },
        { ...spec, name: "B never enters", entry: { ...spec.entry, time_et: "23:00" } },
        { ...spec, name: "C bad time", entry: { ...spec.entry, time_et: "9:3x" } },
      ]),
    );
    // The page keeps nothing, so a reload reads the library as a new start would.
    await bench.page.reload();
  });
  after(() => bench?.close());

  async function pick(name) {
    await bench.page.getByRole("button", { name: "Strategies", exact: true }).click();
    const library = bench.page.getByLabel("Saved strategies");
    await library.locator("option", { hasText: name }).waitFor({ state: "attached" });
    bench.page.once("dialog", (d) => d.accept());
    await library.selectOption(name);
    await bench.page.getByRole("button", { name: "Backtests", exact: true }).click();
  }

  it("shows the engine's sentence for a strategy without legs, and sends no run with a bad time", async () => {
    await pick("A no legs");
    await s.run().click();
    await s.error().waitFor();
    assert.equal(await s.error().textContent(), "The strategy has no legs.");
    await bench.screenshot("backtests-no-legs");
    // A time the run would refuse is the page's to refuse, before anything is sent.
    await pick("C bad time");
    assert.ok(await s.run().isDisabled());
    assert.equal(
      await s.error().first().textContent(),
      "The entry Time ET needs a time as HH:MM from 00:00 to 23:59. Correct the marked field under Strategies to run.",
    );
  });

  it("shows a run without trades: no rate, empty table, and the trade charts draw nothing", async () => {
    await pick("B never enters");
    await runAndWait(s);
    assert.equal(await s.error().count(), 0);
    const tiles = Object.fromEntries((await s.tiles()).map(([label, ...rest]) => [label, rest]));
    assert.deepEqual(tiles["Win rate"], ["—", "0 of 0"]);
    assert.deepEqual(tiles["Profit factor"], ["—", ""]);
    assert.deepEqual(tiles["Avg win"], ["—", ""]);
    assert.deepEqual(tiles["Avg loss"], ["—", ""]);
    assert.deepEqual(tiles["Max drawdown"], ["$0.00", "0.00%"]);
    assert.equal(await s.section.getByRole("heading", { name: /^Trades/ }).textContent(), "Trades (0)");
    assert.equal(await s.rows().count(), 0);
    assert.equal(await s.listed(), 0);
    assert.equal(await s.section.locator("table.trades th").count(), 7);
    await bench.screenshot("backtests-no-trades");
    for (const [view, title, empty] of [
      ["distribution", "P&L distribution", "svg"],
      ["exits", "Exit reasons", ".breakdown"],
    ]) {
      await s.view().selectOption(view);
      await s.block(title).waitFor();
      assert.equal(await s.block(title).locator(empty).count(), 0);
      await bench.screenshot(`backtests-no-trades-${view}`);
    }
    // The flat curve still draws, with seven distinct labels.
    await s.view().selectOption("equity");
    const labels = await s.section.getByRole("img", { name: "Equity curve" }).locator("text.tick").allTextContents();
    assert.equal(new Set(labels.slice(0, 7)).size, 7);
    assert.deepEqual(bench.errors, []);
  });
});
