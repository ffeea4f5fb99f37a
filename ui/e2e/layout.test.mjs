// The layout holds whatever values it is given, in a real browser at every window width
// from 960 to 1280 px: the statistic tiles hold amounts up to ±$999,999,999.99, the equity
// chart's labels stay inside it and differ from their neighbours, no tile reads a negative
// zero, and a long strategy name is cut rather than pushing the screens sideways. The
// results are the engine's own run with their statistics or curve put on the wire.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { openShell, rewriteAnswers } from "./harness.mjs";

const WIDTHS = Array.from({ length: 21 }, (_, i) => 960 + 16 * i);
const frame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

/** Every text of the tiles that does not lie inside its tile's padding: [text, why]. */
function tilesOverflowing(page) {
  return page.locator(".section:not([hidden]) .stats .stat").evaluateAll((tiles) =>
    tiles.flatMap((tile) => {
      const box = tile.getBoundingClientRect();
      const style = getComputedStyle(tile);
      const left = box.left + parseFloat(style.paddingLeft);
      const right = box.right - parseFloat(style.paddingRight) - parseFloat(style.borderRightWidth);
      return [...tile.children].flatMap((part) => {
        const range = document.createRange();
        range.selectNodeContents(part);
        const text = range.getBoundingClientRect();
        if (text.width === 0) return [];
        return text.left >= left - 0.5 && text.right <= right + 0.5
          ? []
          : [[part.textContent, `${text.left.toFixed(1)}..${text.right.toFixed(1)} in ${left}..${right}`]];
      });
    }),
  );
}

/** The equity chart's tick labels, and those that reach outside its drawing. */
function equityLabels(page) {
  return page
    .locator(".section:not([hidden])")
    .getByRole("img", { name: "Equity curve" })
    .evaluate((svg) => {
      const width = svg.viewBox.baseVal.width;
      const height = svg.viewBox.baseVal.height;
      const ticks = [...svg.querySelectorAll("text.tick")];
      const outside = ticks
        .map((t) => [t.textContent, t.getBBox()])
        .filter(([, b]) => b.x < 0 || b.y < 0 || b.x + b.width > width || b.y + b.height > height)
        .map(([text, b]) => `${text} at ${b.x.toFixed(1)}..${(b.x + b.width).toFixed(1)}`);
      // The value axis's labels come first, one per grid line but the bottom one.
      const values = ticks.slice(0, svg.querySelectorAll("line.grid").length - 1).map((t) => t.textContent);
      return { values, outside };
    });
}

describe("results of any size on the Backtests screen", () => {
  let bench;
  let page;
  // What the next run answers: the engine's result changed by this.
  let shape = (value) => value;
  before(async () => {
    bench = await openShell({
      prepare: (p) =>
        rewriteAnswers(p, (command, [after, ok, value]) =>
          command === "run_synthetic_backtest" && ok ? [after, ok, shape(value)] : null,
        ),
    });
    page = bench.page;
    await page.locator(".strip-title", { hasText: /./ }).first().waitFor();
    await page.getByRole("button", { name: "Backtests", exact: true }).click();
  });
  after(() => bench?.close());

  async function run(change) {
    shape = change;
    const section = page.locator(".section:not([hidden])");
    const before = await section.locator(".stats").count();
    await section.getByRole("button", { name: "Run backtest" }).click();
    if (before === 0) await section.locator(".stats").waitFor();
    await section.getByRole("button", { name: "Run backtest" }).waitFor();
    await frame(page);
  }

  const extreme = (sign) => (value) => {
    const big = 999_999_999.99;
    const stats = {
      ...value.stats,
      total_pnl: sign * big,
      final_equity: 100_000 + sign * big,
      cagr: sign * 99_999.99,
      max_drawdown: big,
      max_drawdown_pct: 99.99,
      avg_win: big,
      avg_loss: big,
      wins: Math.max(value.stats.wins, 1),
      losses: Math.max(value.stats.losses, 1),
      profit_factor: 999_999.99,
      max_margin_used: big,
      max_margin_pct: 999_999.9,
    };
    return { ...value, stats };
  };

  for (const [what, sign] of [
    ["losses", -1],
    ["gains", 1],
  ]) {
    it(`holds ${what} of $999,999,999.99 inside every tile at every width from 960 to 1280 px`, async () => {
      await run(extreme(sign));
      const tiles = await page.locator(".section:not([hidden]) .stat-value").allTextContents();
      assert.ok(tiles.includes(sign < 0 ? "-$999,999,999.99" : "$999,999,999.99"), tiles.join(" "));
      for (const width of WIDTHS) {
        await page.setViewportSize({ width, height: 800 });
        await frame(page);
        assert.deepEqual(await tilesOverflowing(page), [], `at ${width} px`);
        if (width === 960 || width === 1008 || width === 1280) await bench.screenshot(`layout-tiles-${what}-${width}`);
      }
      await page.setViewportSize({ width: 1280, height: 800 });
    });
  }

  it("reads no negative zero in a tile for a run that lost a tenth of a cent", async () => {
    await run((value) => ({
      ...value,
      stats: { ...value.stats, total_pnl: -0.001, final_equity: 99_999.999, cagr: -0.0001, max_drawdown: 0.001, max_drawdown_pct: 0.000001 },
    }));
    const texts = await page.locator(".section:not([hidden]) .stat :is(.stat-value, .stat-sub)").allTextContents();
    assert.deepEqual(texts.filter((t) => /^-[$0.,%]*$/.test(t)), []);
    assert.ok(texts.includes("0.00%"));
    await bench.screenshot("layout-tiles-near-zero");
  });

  /** The engine's curve, its equity spread evenly from `low` to `high` (highest last). */
  const curveFrom = (low, high) => (value) => {
    const n = value.equity_curve.length;
    const equity_curve = value.equity_curve.map((p, i) => ({ ...p, equity: low + ((high - low) * i) / (n - 1) }));
    return { ...value, equity_curve };
  };

  for (const [what, low, high] of [
    ["a nearly flat curve", 100_000.6, 100_001.4],
    ["a curve from 99,950 to 100,550", 99_950, 100_550],
    ["a curve from 950 to 1,550", 950, 1_550],
    ["a curve from 940,000 to 1,000,000", 940_000, 1_000_000],
    ["a $1,000,000 account's curve, from 999,100 to 1,000,438", 999_100, 1_000_438],
    ["a curve of a hundred million dollars that moves by one", 100_000_000, 100_000_001],
    ["a curve from -$999,999,999 to $999,999,999", -999_999_999, 999_999_999],
  ]) {
    it(`labels ${what} inside the chart, each label apart from its neighbours`, async () => {
      await run(curveFrom(low, high));
      for (const width of [960, 1280]) {
        await page.setViewportSize({ width, height: 800 });
        await frame(page);
        const { values, outside } = await equityLabels(page);
        assert.equal(values.length, 7);
        assert.deepEqual(outside, [], `at ${width} px`);
        values.forEach((v, i) => i > 0 && assert.notEqual(v, values[i - 1], values.join(" ")));
        assert.ok(!values.some((v) => /\$1000(\.\d+)?k/.test(v)), values.join(" "));
        // One format for the whole axis: one unit, and as many decimals on every label.
        const format = (v) => v.replace(/^-?\$/, "").replace(/,/g, "").replace(/\d/g, "9");
        assert.equal(new Set(values.map((v) => format(v).replace(/^9+/, "9"))).size, 1, values.join(" "));
      }
      await page.getByRole("img", { name: "Equity curve" }).scrollIntoViewIfNeeded();
      await bench.screenshot(`layout-axis-${low}-${high}`);
    });
  }

  it("leaves no error on the page", () => assert.deepEqual(bench.errors, []));
});

describe("a long strategy name", () => {
  let bench;
  let page;
  const name = "Iron condor with wide wings ".repeat(11).slice(0, 300);
  // A chain loaded before the page started, as a load through the Terminal reports it: its
  // facts stand beside the title on Backtests and Sweeps.
  const chain = {
    option_root: "SPXW",
    underlying: "SPX",
    bars: 4_692,
    quotes: 1_234_567,
    expiries: 40,
    first: { date: 19_786, minute_et: 570 },
    last: { date: 19_797, minute_et: 960 },
    spot: 5_100.2,
    source: { pulled_from: { vendor: "theta", version: "v3" }, days_cached: 3, days_pulled: 9 },
  };
  before(async () => {
    bench = await openShell({
      prepare: (p) => rewriteAnswers(p, (command, [after]) => (command === "loaded_chain" ? [after, true, chain] : null)),
    });
    page = bench.page;
    await page.setViewportSize({ width: 960, height: 700 });
    await page.locator(".section").nth(0).locator(".strip-title", { hasText: "0DTE iron condor" }).waitFor();
  });
  after(() => bench?.close());

  /** The shown screen's title: its text, and whether it shows whole and how wide it is. */
  const titleShown = () =>
    page.locator(".section:not([hidden]) .strip-title").evaluate((t) => ({
      text: t.textContent,
      whole: t.scrollWidth <= t.clientWidth,
      width: t.clientWidth,
      ch: (() => {
        const probe = document.createElement("span");
        probe.textContent = "0".repeat(16);
        t.append(probe);
        const w = probe.getBoundingClientRect().width;
        probe.remove();
        return w / 16;
      })(),
    }));

  it("keeps the title's first 16 characters beside a loaded chain's facts at 960 px, the facts wrapping", async () => {
    for (const tab of ["Backtests", "Sweeps"]) {
      await page.getByRole("button", { name: tab, exact: true }).click();
      await page.locator(".section:not([hidden]) .strip .fact", { hasText: "Source" }).getByText("3 cached, 9 via Terminal v3").waitFor();
      for (const width of [960, 1280]) {
        await page.setViewportSize({ width, height: 700 });
        await frame(page);
        assert.deepEqual(await titleShown().then(({ text, whole }) => ({ text, whole })), { text: "0DTE iron condor", whole: true }, `${tab} at ${width} px`);
        await bench.screenshot(`layout-title-with-chain-${tab.toLowerCase()}-${width}`);
      }
    }
    await page.setViewportSize({ width: 960, height: 700 });
    await page.getByRole("button", { name: "Strategies", exact: true }).click();
  });

  it("gives the legs' selects the room for their choices at 960 px, beside narrower number fields", async () => {
    const legs = page.locator(".section:not([hidden]) table.legs");
    await legs.scrollIntoViewIfNeeded();
    const room = await legs.evaluate((table) => {
      const select = table.querySelectorAll('[aria-label="Strike by"]')[1];
      const style = getComputedStyle(select);
      const probe = document.createElement("span");
      probe.style.font = style.font;
      probe.textContent = select.selectedOptions[0].text;
      document.body.append(probe);
      const text = probe.getBoundingClientRect().width;
      probe.remove();
      const inner = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const width = (label) => table.querySelector(`[aria-label="${label}"]`).getBoundingClientRect().width;
      return { choice: select.selectedOptions[0].text, fits: text <= inner, qty: width("Qty"), strike: width("Strike by") };
    });
    assert.equal(room.choice, "% from spot");
    assert.ok(room.fits && room.qty >= 88 && room.qty < room.strike, JSON.stringify(room));
    await bench.screenshot("layout-legs-960");
    await page.locator(".content").evaluate((c) => (c.scrollTop = 0));
  });

  /** How far the screen's content reaches past the window's right edge, and the title's
   *  rectangle, full text on hover and whether it is cut. */
  const measure = () =>
    page.evaluate(() => {
      const content = document.querySelector(".content");
      const title = document.querySelector(".section:not([hidden]) .strip-title");
      const r = title.getBoundingClientRect();
      return {
        beyond: content.scrollWidth - content.clientWidth,
        right: r.right,
        hover: title.title,
        cut: title.scrollWidth > title.clientWidth,
        window: innerWidth,
      };
    });

  it("is cut with an ellipsis on the Strategies screen, shown whole on hover, and the editor stays in view", async () => {
    const section = page.locator(".section").nth(0);
    await section.locator("label.field", { hasText: "Name" }).locator("input").fill(name);
    const m = await measure();
    assert.equal(m.beyond, 0);
    assert.equal(m.hover, name);
    assert.ok(m.cut && m.right <= m.window, JSON.stringify(m));
    const save = await section.getByRole("button", { name: "Save strategy" }).boundingBox();
    assert.ok(save.x + save.width <= m.window);
    const capital = await section.locator("label.field", { hasText: "Starting capital" }).boundingBox();
    assert.ok(capital.x >= 0 && capital.x + capital.width <= m.window);
    await bench.screenshot("layout-long-name-strategies");
  });

  it("is cut on the Backtests and Sweeps screens too, keeping its first 16 characters beside the chain's facts", async () => {
    for (const tab of ["Backtests", "Sweeps"]) {
      await page.getByRole("button", { name: tab, exact: true }).click();
      const m = await measure();
      assert.equal(m.beyond, 0, tab);
      assert.equal(m.hover, name);
      assert.ok(m.cut && m.right <= m.window, `${tab}: ${JSON.stringify(m)}`);
      const { width, ch } = await titleShown();
      assert.ok(width >= 16 * ch, `${tab}: ${width} px for 16 characters of ${ch} px`);
      await bench.screenshot(`layout-long-name-${tab.toLowerCase()}`);
    }
    assert.deepEqual(bench.errors, []);
  });
});
