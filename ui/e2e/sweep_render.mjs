// The measurement behind the benchmarks ui/sweep_render/10000 (bench/ui_bench.cpp): starts
// the browser test host and headless Chromium once, runs three 10,000-combination synthetic
// sweeps for their answers (100 × 100, 10,000 × 1 and 1 × 10,000), then answers each line
// read from standard input with one line, the seconds as the page's own clock counts them:
//   "heatmap"  a fresh page's Sweeps screen runs its sweep and is answered the 100 × 100
//              runs: from the bridge starting to read the answer to the frame that painted
//              the heatmap (its cells and heads in view: the grid draws no others);
//   "tall", "wide"  the same with the 10,000 × 1 and the 1 × 10,000 grid;
//   "table"    the same with the runs table chosen beforehand: to the frame that painted
//              the table;
//   "scroll"   one view height further down the runs table (from its top again at the
//              end): from setting the scroll position to the frame that painted the rows
//              that came into view.
// The answer is put on the wire in place of the page's own (a 12-combination sweep), so
// the back end's run is not part of any figure.
import { createInterface } from "node:readline";
import { launchBrowser, rewriteAnswers, startHost } from "./harness.mjs";

const host = await startHost();
const browser = await launchBrowser();
const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "en-US" });
// The bridge reads every answer with JSON.parse, taken when it starts: the moment it is
// handed the sweep's answer (the one text this long) is when the page has the answer.
await context.addInitScript(() => {
  const parse = JSON.parse;
  JSON.parse = function (text, reviver) {
    if (typeof text === "string" && text.length > 100_000) window.__answerAt = performance.now();
    return parse.call(this, text, reviver);
  };
});

/** The answers of the three grids, rows × columns, each 10,000 runs. */
const answers = {};
{
  const page = await context.newPage();
  await page.goto(host.url);
  const counting = (n) => Array.from({ length: n }, (_, i) => i + 1);
  for (const [shape, rows, columns] of [
    ["square", 100, 100],
    ["tall", 10_000, 1],
    ["wide", 1, 10_000],
  ]) {
    answers[shape] = await page.evaluate(async (axes) => {
      const base = await window.__QUANDREL__.invoke("default_strategy");
      return window.__QUANDREL__.invoke("run_synthetic_sweep", { req: { sweep: { base, axes } } });
    }, [
      { axis: "profit_target_pct", values: counting(rows) },
      { axis: "stop_loss_pct", values: counting(columns) },
    ]);
  }
  await page.close();
}

/** Resolves in the page, once the frame in which `done()` first held has been painted,
 *  with that moment on the page's clock. */
function paintedWhen(done) {
  return new Promise((resolve) => {
    const check = () =>
      requestAnimationFrame(() => (done() ? setTimeout(() => resolve(performance.now())) : check()));
    check();
  });
}

let table = null; // the page whose runs table is scrolled

/** A fresh page on the Sweeps screen whose runs are answered with `answer`'s 10,000, from
 *  its `from`-th run on (the runs before are the back end's own). */
async function sweepsPage(from, answer = answers.square) {
  const page = await context.newPage();
  let runs = 0;
  await rewriteAnswers(page, (command) =>
    command === "run_synthetic_sweep" && ++runs >= from ? [0, true, answer] : undefined,
  );
  await page.goto(host.url);
  await page.getByRole("button", { name: "Sweeps", exact: true }).click();
  const screen = page.locator(".section:not([hidden])");
  await screen.locator(".strip-head .run", { hasText: "Run 12 combinations" }).waitFor();
  return screen;
}

/** Runs the sweep and times its answer to the frame that painted `shown` with the 10,000. */
async function runAndTime(screen, shown) {
  const page = screen.page();
  await page.evaluate(() => (window.__answerAt = undefined));
  const painted = page.evaluate(
    `(${paintedWhen})(() => window.__answerAt !== undefined &&
      document.querySelector(".section:not([hidden]) ${shown}") !== null &&
      document.querySelector(".section:not([hidden]) .toolbar .muted")?.textContent === "10,000 runs")`,
  );
  await screen.locator(".strip-head .run").click();
  const end = await painted;
  return (end - (await page.evaluate(() => window.__answerAt))) / 1000;
}

async function heatmap(shape) {
  const screen = await sweepsPage(1, answers[shape]);
  const seconds = await runAndTime(screen, ".heatmap");
  await screen.page().close();
  return seconds;
}

async function tableShown() {
  const screen = await sweepsPage(2);
  // The default sweep's 12 runs first, to choose the table; the choice stays, so the
  // 10,000 are shown as the table straight away.
  await screen.locator(".strip-head .run").click();
  await screen.getByRole("button", { name: "Table" }).click();
  await screen.locator(".runs").waitFor();
  const seconds = await runAndTime(screen, ".runs");
  await table?.close();
  table = screen.page();
  return seconds;
}

async function scroll() {
  if (table === null) await tableShown();
  const ms = await table.evaluate(`(async () => {
    const box = document.querySelector(".section:not([hidden]) .runs");
    const start = performance.now();
    box.scrollTop = box.scrollTop + box.clientHeight >= box.scrollHeight ? 0 : box.scrollTop + box.clientHeight;
    const covered = () => {
      const rows = box.querySelectorAll("tbody tr:not(.spacer)");
      if (rows.length === 0) return false;
      const view = box.getBoundingClientRect();
      const top = view.top + box.querySelector("thead").getBoundingClientRect().height;
      return rows[0].getBoundingClientRect().top <= top && rows[rows.length - 1].getBoundingClientRect().bottom >= view.bottom;
    };
    return (await (${paintedWhen})(covered)) - start;
  })()`);
  return ms / 1000;
}

const measures = {
  heatmap: () => heatmap("square"),
  tall: () => heatmap("tall"),
  wide: () => heatmap("wide"),
  table: tableShown,
  scroll,
};
console.log("ready");
for await (const line of createInterface({ input: process.stdin })) {
  const measure = measures[line];
  if (measure === undefined) break;
  console.log(String(await measure()));
}
await table?.close();
await browser.close();
await host.stop();
