// The Sweeps screen in a real browser against the real command handler, used as a new user
// would: the default sweep's heatmap against the command's own answer, the metric select,
// the runs table, a 10,000-combination sweep, the refusals before sending (over the limit,
// an empty axis) and after (the engine's own sentences), and the export against
// export_sweep_csv. No chain is loaded, so every run is a synthetic sweep with the back
// end's defaults.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { openShell, rewriteAnswers } from "./harness.mjs";

const dollars = new Intl.NumberFormat("en-US", { style: "currency", currency: "USD", maximumFractionDigits: 0 });
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => String(from + i)).join(", ");

/** The Sweeps screen of a page, and the parts the tests read. */
async function sweepsOf(page) {
  await page.getByRole("button", { name: "Sweeps", exact: true }).click();
  const screen = page.locator(".section:not([hidden])");
  return {
    screen,
    run: screen.locator(".strip-head .run"),
    cells: screen.locator(".heatmap .cell"),
    detail: screen.locator(".detail strong"),
    runError: screen.locator(".panel > .error"),
    values: (axis, text) => screen.getByLabel(`Axis ${axis} values`, { exact: true }).fill(text),
  };
}

describe("the Sweeps screen", () => {
  let bench;
  let s;
  let shown; // the answer whose runs the screen shows
  let replacement = null; // put on the wire in place of the next sweep's answer
  const out = mkdtempSync(join(tmpdir(), "quandrel-sweep-export-"));
  before(async () => {
    bench = await openShell({
      prepare: (page) =>
        rewriteAnswers(page, (command) => {
          if (command !== "run_synthetic_sweep" || replacement === null) return undefined;
          const answer = [0, true, replacement];
          replacement = null;
          return answer;
        }),
    });
    s = await sweepsOf(bench.page);
  });
  after(async () => {
    await bench?.close();
    rmSync(out, { recursive: true, force: true });
  });

  it("starts from the default sweep and draws its 12 runs as the command answers them", async () => {
    await s.run.getByText("Run 12 combinations").waitFor();
    assert.equal(await s.screen.getByLabel("Axis 1 values").inputValue(), "25, 50, 75");
    assert.equal(await s.screen.getByLabel("Axis 2 values").inputValue(), "100, 150, 200, 300");
    await bench.screenshot("sweeps-start");

    await s.run.click();
    await s.screen.locator(".heatmap").waitFor();
    const strategy = (await bench.call("default_strategy")).value;
    const axes = (await bench.call("default_sweep")).value.axes;
    const answer = await bench.call("run_synthetic_sweep", { req: { sweep: { base: strategy, axes } } });
    assert.ok(answer.ok, JSON.stringify(answer.error));
    shown = answer.value;
    const runs = shown.runs;
    assert.equal(runs.length, 12);
    assert.deepEqual(await s.cells.allTextContents(), runs.map((r) => dollars.format(r.stats.total_pnl)));
    assert.deepEqual(await s.screen.locator(".heatmap .axis-head:not([aria-hidden])").allTextContents(), [
      "100", "150", "200", "300", "25", "50", "75",
    ]);
    assert.equal(await s.screen.locator(".axis-corner").textContent(), "profit target % ╲ stop loss %");
    assert.equal(await s.screen.locator(".toolbar .muted").textContent(), "12 runs");
    // The best run (the earliest of the highest P&L) is outlined and in the detail.
    const pnls = runs.map((r) => r.stats.total_pnl);
    const best = pnls.indexOf(Math.max(...pnls));
    assert.equal(await s.screen.locator(".cell.best").count(), 1);
    assert.equal(await s.cells.nth(best).getAttribute("class"), "cell best");
    const [p, l] = runs[best].indices;
    const bestHead = `profit target % ${shown.axis_values[0][p]} · stop loss % ${shown.axis_values[1][l]}`;
    assert.equal(await s.detail.textContent(), bestHead);
    await bench.screenshot("sweeps-heatmap");

    // Pointing at a cell details its run; leaving the grid returns to the best.
    await s.cells.nth(best === 11 ? 0 : 11).hover();
    assert.equal(
      await s.detail.textContent(),
      best === 11 ? "profit target % 25 · stop loss % 100" : "profit target % 75 · stop loss % 300",
    );
    await bench.screenshot("sweeps-hover");
    await s.screen.locator(".strip-title").hover();
    assert.equal(await s.detail.textContent(), bestHead);
    assert.deepEqual(bench.errors, []);
  });

  it("recolours the grid for another metric and lists the runs as a table", async () => {
    const colours = () => s.cells.evaluateAll((els) => els.map((e) => e.style.background));
    const before = await colours();
    await s.screen.getByLabel("Metric").selectOption({ label: "Max drawdown" });
    assert.notDeepEqual(await colours(), before);
    assert.deepEqual(
      await s.cells.allTextContents(),
      shown.runs.map((r) => `${r.stats.max_drawdown_pct.toFixed(1)}%`),
    );
    assert.equal(await s.screen.locator(".legend span").last().textContent(), "Max drawdown");
    // Lower is better: the ramp runs from neutral to red.
    assert.equal(
      await s.screen.locator(".legend-ramp").evaluate((e) => e.style.background),
      "linear-gradient(to right, rgb(26, 23, 18), rgb(201, 74, 59))",
    );
    await bench.screenshot("sweeps-max-drawdown");

    await s.screen.getByRole("button", { name: "Table" }).click();
    assert.equal(await s.screen.locator(".runs tbody tr").count(), 12);
    assert.deepEqual(await s.screen.locator(".runs th").allTextContents(), [
      "profit target %", "stop loss %", "Trades", "Win rate", "Total P&L", "CAGR", "Max DD", "Peak margin",
      "Profit factor",
    ]);
    const fixed = (v, digits) => (Math.abs(v) < 0.5 * 10 ** -digits ? 0 : v).toFixed(digits);
    assert.deepEqual(
      await s.screen.locator(".runs tbody tr").evaluateAll((trs) => trs.map((tr) => tr.innerText.split("\t"))),
      shown.runs.map(({ indices, stats: t }) => [
        shown.axis_values[0][indices[0]],
        shown.axis_values[1][indices[1]],
        String(t.trades),
        t.wins + t.losses === 0 ? "—" : `${fixed(t.win_rate, 0)}%`,
        dollars.format(t.total_pnl),
        `${fixed(t.cagr, 1)}%`,
        `${fixed(t.max_drawdown_pct, 1)}%`,
        dollars.format(t.max_margin_used),
        t.profit_factor === null ? "—" : t.profit_factor.toFixed(2),
      ]),
    );
    await bench.screenshot("sweeps-table");
    await s.screen.getByRole("button", { name: "Heatmap" }).click();
    await s.screen.getByLabel("Metric").selectOption({ label: "Total P&L" });
  });

  it("exports the shown runs as export_sweep_csv writes them", async () => {
    const fromPage = join(out, "from-page.csv");
    bench.host.saveDialogAnswers(fromPage);
    await s.screen.getByRole("button", { name: "Export grid" }).click();
    await s.screen.getByText(`Saved to ${fromPage}`).waitFor();
    const fromCommand = join(out, "from-command.csv");
    bench.host.saveDialogAnswers(fromCommand);
    assert.deepEqual(await bench.call("export_sweep_csv", { result: shown }), { ok: true, value: fromCommand });
    const csv = readFileSync(fromPage, "utf8");
    assert.equal(csv, readFileSync(fromCommand, "utf8"));
    const lines = csv.trimEnd().split(/\r?\n/);
    assert.equal(lines.length, 13);
    assert.match(lines[0], /^profit target %,stop loss %,/);
    await bench.screenshot("sweeps-exported");
  });

  it("runs 10,000 combinations and scrolls their table, rendering only the rows in view", async () => {
    await s.values(1, range(1, 100));
    await s.values(2, range(1, 100));
    await s.run.getByText("Run 10,000 combinations").waitFor();
    await s.run.click();
    // A synthetic sweep holds the back end while it runs; the page is not expected to
    // paint "Running…" in between.
    await s.screen.locator(".toolbar .muted", { hasText: "10,000 runs" }).waitFor({ timeout: 120_000 });
    // Only the cells in view are drawn; scrolling the page and the grid draws the rest.
    const drawn = await s.cells.count();
    assert.ok(drawn > 0 && drawn < 2_000, `only the cells in view are drawn (${drawn})`);
    assert.equal(await s.cells.first().getAttribute("data-run"), "0");
    await bench.screenshot("sweeps-10000-heatmap");
    const last = s.screen.locator('.heatmap .cell[data-run="9999"]');
    assert.equal(await last.count(), 0);
    // The grid scrolls in its own box, the page brought to the box's top: to its last cell.
    await s.screen.locator(".heatmap").evaluate((grid) => {
      grid.scrollIntoView({ block: "start" });
      grid.scrollLeft = grid.scrollWidth;
      grid.scrollTop = grid.scrollHeight;
    });
    await last.waitFor();
    assert.ok((await s.cells.count()) < 2_000);
    assert.equal(await s.screen.locator(".cell.best").count() <= 1, true);
    // There the axis heads are still in view at the box's edges, and pointing at the last
    // cell details its run in view under the grid.
    await last.hover();
    await s.detail.getByText("profit target % 100 · stop loss % 100", { exact: true }).waitFor();
    const seen = await s.screen.evaluate((screen) => {
      const box = screen.querySelector(".heatmap").getBoundingClientRect();
      const rect = (e) => e.getBoundingClientRect();
      const visible = (r) => r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;
      const heads = [...screen.querySelectorAll(".heatmap .axis-head")];
      const column = heads.find((h) => h.classList.contains("column-head") && h.textContent === "100");
      const row = heads.filter((h) => h.classList.contains("row-head")).at(-1);
      const cell = rect(screen.querySelector('.heatmap .cell[data-run="9999"]'));
      return {
        corner: visible(rect(screen.querySelector(".axis-corner"))) && rect(screen.querySelector(".axis-corner")).top >= box.top,
        column: visible(rect(column)) && rect(column).top >= box.top && rect(column).bottom <= cell.top,
        row: visible(rect(row)) && rect(row).left >= box.left && rect(row).right <= cell.left,
        detail: visible(rect(screen.querySelector(".detail"))),
      };
    });
    assert.deepEqual(seen, { corner: true, column: true, row: true, detail: true });
    await bench.screenshot("sweeps-10000-heatmap-end");
    await s.screen.locator(".heatmap").evaluate((grid) => {
      grid.scrollLeft = 0;
      grid.scrollTop = 0;
      grid.closest(".content").scrollTop = 0;
    });

    await s.screen.getByRole("button", { name: "Table" }).click();
    const rows = s.screen.locator(".runs tbody tr:not(.spacer)");
    const axesOf = (row) => row.locator("td").evaluateAll((tds) => tds.slice(0, 2).map((t) => t.textContent));
    assert.ok((await rows.count()) < 60, "only the rows in view are rendered");
    assert.deepEqual(await axesOf(rows.first()), ["1", "1"]);
    await s.screen.locator(".runs").evaluate((box) => (box.scrollTop = box.scrollHeight));
    await s.screen.locator(".runs tbody tr:not(.spacer)").last().locator("td").first().getByText("100").waitFor();
    assert.deepEqual(await axesOf(rows.last()), ["100", "100"]);
    assert.ok((await rows.count()) < 60);
    await bench.screenshot("sweeps-10000-table");
    await s.screen.getByRole("button", { name: "Heatmap" }).click();
    assert.deepEqual(bench.errors, []);
  });

  it("draws a grid of 10,000 rows by one column only where it is in view, heads and all", async () => {
    // The back end is asked for one run; its answer is a 10,000 × 1 grid of the engine's runs.
    const rows = 10_000;
    replacement = {
      axis_labels: ["profit target %", "stop loss %"],
      axis_values: [Array.from({ length: rows }, (_, i) => String(i + 1)), ["100"]],
      runs: Array.from({ length: rows }, (_, i) => ({ indices: [i, 0], stats: shown.runs[i % shown.runs.length].stats })),
    };
    await s.values(1, "25");
    await s.values(2, "100");
    await s.run.getByText("Run 1 combination").waitFor();
    await s.run.click();
    await s.screen.locator(".toolbar .muted", { hasText: "10,000 runs" }).waitFor();
    const grid = s.screen.locator(".heatmap");
    /** The drawn row heads and cells, and the last row's head beside its cell. */
    const drawn = () =>
      grid.evaluate((g) => {
        const rect = (e) => e?.getBoundingClientRect();
        const lastHead = g.querySelector('[data-row="9999"]');
        const head = rect(lastHead);
        const cell = rect(g.querySelector('.cell[data-run="9999"]'));
        const first = rect(g.querySelector("[data-row]"));
        const top = rect(g.querySelector(".column-head"));
        const gap = parseFloat(getComputedStyle(g).rowGap);
        const bottom = rect(g).bottom;
        return {
          heads: g.querySelectorAll("[data-row]").length,
          cells: g.querySelectorAll(".cell").length,
          // The grid is as tall as all its rows would stand.
          whole: Math.abs(g.scrollHeight - (top.height + gap + 10_000 * (first.height + gap) - gap)) < 1,
          last: lastHead && {
            text: lastHead.textContent,
            beside: Math.abs(head.top - cell.top) < 0.5 && Math.abs(head.bottom - cell.bottom) < 0.5,
            atEnd: cell.bottom <= bottom + 0.5 && cell.bottom >= bottom - 1,
          },
        };
      });
    for (const width of [960, 1280]) {
      await bench.page.setViewportSize({ width, height: 800 });
      await grid.scrollIntoViewIfNeeded();
      const top = await drawn();
      const drawnRows = top.heads > 0 && top.heads < 40 && top.cells === top.heads;
      assert.ok(drawnRows && top.whole && top.last === null, JSON.stringify(top));
      await bench.screenshot(`sweeps-10000x1-${width}`);
      await grid.evaluate((g) => (g.scrollTop = g.scrollHeight));
      await s.screen.locator('.heatmap [data-row="9999"]').waitFor();
      const end = await drawn();
      assert.ok(end.heads < 40 && end.whole, JSON.stringify(end));
      assert.deepEqual(end.last, { text: "10000", beside: true, atEnd: true });
      await s.screen.locator('.heatmap .cell[data-run="9999"]').hover();
      await s.detail.getByText("profit target % 10000 · stop loss % 100", { exact: true }).waitFor();
      await bench.screenshot(`sweeps-10000x1-end-${width}`);
      await grid.evaluate((g) => (g.scrollTop = 0));
    }
    await s.values(1, range(1, 100));
    assert.deepEqual(bench.errors, []);
  });

  it("refuses more than 10,000 combinations and an empty axis before sending", async () => {
    await s.values(2, `${range(1, 100)}, 101`);
    const over = s.screen.locator(".block .error", { hasText: "limit" });
    assert.equal(
      await over.textContent(),
      "10,100 combinations is over the 10,000 limit. Remove values or an axis to run the sweep.",
    );
    assert.equal(await s.run.textContent(), "Run 10,100 combinations");
    assert.ok(await s.run.isDisabled());
    await bench.screenshot("sweeps-over-limit");

    await s.values(2, " , ");
    assert.equal(await s.screen.locator(".axis-error").textContent(), "enter at least one value");
    assert.ok(await s.run.isDisabled());
    await s.values(2, "100, x, 1e3");
    assert.equal(await s.screen.locator(".axis-error").textContent(), "cannot read x, 1e3, use numbers above 0, or off");
    assert.ok(await s.run.isDisabled());
    await bench.screenshot("sweeps-bad-values");
    await s.values(2, "100");
    assert.equal(await s.screen.locator(".axis-error").count(), 0);
    assert.ok(await s.run.isEnabled());
  });

  it("offers one sizing at a time, and refuses counts past what the engine holds", async () => {
    const kinds = (axis) => s.screen.getByLabel(`Axis ${axis}`, { exact: true });
    const disabled = (axis) => kinds(axis).evaluate((e) => [...e.options].filter((o) => o.disabled).map((o) => o.text));
    // "contracts" and "capital %" both set the sizing: with one drafted the other is not
    // offered elsewhere, and the draft itself may change to it.
    await kinds(2).selectOption({ label: "contracts" });
    await s.values(2, "1, 5");
    assert.deepEqual(await disabled(1), ["contracts", "capital %"]);
    assert.deepEqual(await disabled(2), ["profit target %"]);
    await s.screen.getByRole("button", { name: "Add axis" }).click();
    assert.equal(await kinds(3).evaluate((e) => e.selectedOptions[0].text), "entry DTE");
    assert.deepEqual(await disabled(3), ["profit target %", "contracts", "capital %"]);
    // A count the engine cannot hold (an unsigned 32-bit integer) is refused before sending.
    await s.values(3, "0, 5000000000");
    await s.values(2, "1, 4294967296");
    assert.deepEqual(await s.screen.locator(".axis-error").allTextContents(), [
      "cannot use 4294967296, use at most 4,294,967,295",
      "cannot use 5000000000, use at most 4,294,967,295",
    ]);
    assert.ok(await s.run.isDisabled());
    for (const width of [960, 1280]) {
      await bench.page.setViewportSize({ width, height: 800 });
      await bench.screenshot(`sweeps-sizing-and-counts-${width}`);
    }
    await s.values(3, "0, 4294967295");
    await s.values(2, "1, 5");
    assert.equal(await s.screen.locator(".axis-error").count(), 0);
    assert.ok(await s.run.isEnabled());
    assert.deepEqual(bench.errors, []);
  });
});

describe("the Sweeps screen's refusals from the back end", () => {
  let bench;
  after(() => bench?.close());

  it("shows the engine's sentences in the error line and keeps the shown result", async () => {
    // The screen never sends more than 10,000 combinations, so the engine's refusal of them
    // is put on the wire in place of the second run's answer.
    let refusal = null;
    let runs = 0;
    bench = await openShell({
      prepare: (page) =>
        rewriteAnswers(page, (command) =>
          command === "run_synthetic_sweep" && ++runs === 2 ? [0, false, refusal] : undefined,
        ),
    });
    const { page } = bench;
    const base = (await bench.call("default_strategy")).value;
    const axes = [
      { axis: "profit_target_pct", values: Array.from({ length: 100 }, (_, i) => i + 1) },
      { axis: "stop_loss_pct", values: Array.from({ length: 101 }, (_, i) => i + 1) },
    ];
    const refused = await bench.call("run_synthetic_sweep", { req: { sweep: { base, axes } } });
    assert.deepEqual(refused, { ok: false, error: { error: "too_many_combinations", detail: 10100 } });
    refusal = refused.error;
    runs = 0; // the call above went over the same socket

    const s = await sweepsOf(page);
    await s.run.getByText("Run 12 combinations").waitFor();
    await s.run.click();
    await s.screen.locator(".toolbar .muted", { hasText: "12 runs" }).waitFor();
    await s.run.click();
    await s.runError.getByText("10,100 combinations exceeds the 10,000 limit.").waitFor();
    assert.equal(await s.cells.count(), 12);

    // A leg's strike swept on the fourth leg, then that leg removed: the draft stays on it,
    // the sweep is sent, and the engine's refusal names the leg from 1.
    await s.screen.getByRole("button", { name: "Add axis" }).click();
    await s.screen.getByLabel("Axis 3", { exact: true }).selectOption({ label: "leg strike" });
    await s.screen.getByLabel("Axis 3 leg").selectOption({ label: "leg 4" });
    await s.values(3, "0.10, 0.16");
    await s.run.getByText("Run 24 combinations").waitFor();
    await page.getByRole("button", { name: "Strategies", exact: true }).click();
    await page.locator(".section:not([hidden])").getByRole("button", { name: "Remove" }).nth(3).click();
    await sweepsOf(page);
    // The draft still reads the leg it sweeps, though the strategy no longer has it.
    assert.equal(await s.screen.getByLabel("Axis 3 leg").evaluate((e) => e.selectedOptions[0].text), "leg 4");
    assert.equal(await s.runError.count(), 1); // the last refusal stays until the next run
    await s.run.click();
    await s.runError.getByText("The strategy has no leg 4.").waitFor();
    assert.equal(await s.cells.count(), 12);
    await bench.screenshot("sweeps-refused");
    assert.deepEqual(bench.errors, []);
  });
});
