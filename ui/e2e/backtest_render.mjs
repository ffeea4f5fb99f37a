// The rendering measurements behind the benchmarks ui/backtest_render and
// ui/backtest_render/equity_23k (bench/ui_bench.cpp): starts the browser test host and
// headless Chromium once, shows the Backtests screen, prints "ready", then answers each
// line read from standard input with one line of seconds:
//   trades    from the page receiving a run's answer of 2,000 trades and a 1,580-point
//             curve to the frame after its tiles, its equity chart and its trades table
//             (every trade listed: "Show all" pressed once beforehand) are on screen: the
//             table at its full height with the rows in view rendered, until the frame
//             after they entered the document
//   equity    the drawing of a 23,000-point equity curve: a run's answer of that curve and
//             20 trades is shown in the exit-reasons view (not timed), then the equity
//             view is chosen; from the choice to the chart being in the document and laid
//             out (what one frame must hold, without the wait for the next frame): the
//             series, its thinning to the plot's width, the paths and labels, the SVG's
//             layout. Beside it, the seconds from that answer's arrival to its tiles and
//             exit reasons being laid out (reading the 1.5 MB answer is most of it).
// Each run answers a fresh result (the page's run is answered by the real back end, and
// that answer replaced as it reaches the page), so nothing is reused from the run before.
import { createInterface } from "node:readline";
import { launchBrowser, startHost } from "./harness.mjs";

/** A result of the engine's shape: `trades` trades and `points` curve points, from a
 *  seeded walk, so every run draws the same. */
function result(trades, points, seed) {
  let state = seed;
  const random = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
  const curve = [];
  let equity = 100_000;
  for (let i = 0; i < points; i++) {
    equity += (random() - 0.5) * 120;
    curve.push({ time: { date: 20000 + Math.floor(i / 79), minute_et: 570 + 5 * (i % 79) }, equity });
  }
  const legs = (strike) =>
    [["put", "short"], ["put", "long"], ["call", "short"], ["call", "long"]].map(([option_type, side], k) => ({
      option_type, side, quantity: 1, strike: strike + 25 * (k - 1.5), expiry: 20000, entry_price: 2.4, exit_price: 1.2,
    }));
  const list = Array.from({ length: trades }, (_, i) => {
    const pnl = (random() - 0.3) * 800;
    return {
      entry_time: { date: 20000 + i, minute_et: 575 }, exit_time: { date: 20000 + i, minute_et: 600 + (i % 300) },
      exit_second: i % 60, reason: pnl > 0 ? "profit_target" : "stop_loss", entry_value: -300 - (i % 50),
      exit_value: -300 - (i % 50) + pnl, commissions: 2.6, pnl, margin: 4760 + (i % 90), legs: legs(5000 + (i % 40)),
    };
  });
  const wins = list.filter((t) => t.pnl > 0).length;
  return {
    trades: list,
    equity_curve: curve,
    stats: {
      trades, wins, losses: trades - wins, win_rate: trades ? (wins / trades) * 100 : 0, total_pnl: equity - 100_000,
      final_equity: equity, avg_win: 180, avg_loss: 640, profit_factor: 1.12, max_drawdown: 1779, max_drawdown_pct: 1.7,
      cagr: 4.3, max_margin_used: 7373, max_margin_pct: 7.4, skipped_entries: 0,
    },
  };
}

const host = await startHost();
const browser = await launchBrowser();
const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "en-US" });
const page = await context.newPage();
// The page's socket, wrapped before the bridge opens it: the answer to a run is replaced by
// the prepared result (`window.__nextAnswer`, its JSON text, handed over before the run),
// and the moment it is passed on to the bridge is noted. Replacing it in the page keeps
// the transfer of a large answer out of what is measured.
await page.addInitScript(() => {
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    #runs = new Set();
    send(frame) {
      const end = frame.indexOf("\n");
      if (JSON.parse(frame.slice(end + 1))[1] === "run_synthetic_backtest") this.#runs.add(frame.slice(0, end));
      super.send(frame);
    }
    addEventListener(type, listener, ...rest) {
      if (type !== "message") return super.addEventListener(type, listener, ...rest);
      return super.addEventListener("message", (event) => {
        const text = String(event.data);
        const end = text.indexOf("\n");
        const id = text.slice(1, end);
        if (text[0] !== "a" || !this.#runs.delete(id) || window.__nextAnswer === undefined) return listener(event);
        const [after] = JSON.parse(text.slice(end + 1));
        const replaced = new MessageEvent("message", { data: `a${id}\n[${after},true,${window.__nextAnswer}]` });
        delete window.__nextAnswer;
        window.__answeredAt = performance.now();
        return listener(replaced);
      }, ...rest);
    }
  };
});
let seed = 1;
await page.goto(host.url);
await page.getByRole("button", { name: "Backtests", exact: true }).click();
const screen = page.locator(".section").nth(1);

const money = (n) => new Intl.NumberFormat("en-US", { style: "currency", currency: "USD" }).format(n).replace(/^-\$0\.00$/, "$0.00");

/** Runs once, answered with `answer`; resolves with the seconds from the answer's arrival
 *  until its tiles, its first trade's row and its chart for `view` (the equity curve, or
 *  the exit reasons) are in the page and laid out, and with `frame`, until the frame after
 *  that. */
async function measure(answer, { frame, view = "equity" }) {
  const first = answer.trades[0];
  await page.evaluate(
    ({ answer, pnl, firstPnl, count, frame, view }) => {
      window.__nextAnswer = answer;
      delete window.__answeredAt;
      delete window.__shownAt;
      const screen = document.querySelectorAll(".section")[1];
      const chart = view === "equity" ? "path.equity" : ".breakdown";
      const shown = () =>
        screen.querySelector(".stats .stat-value")?.textContent === pnl &&
        screen.querySelector(chart) !== null &&
        [...screen.querySelectorAll("h2")].some((h) => h.textContent === `Trades (${count})`) &&
        screen.querySelector("table.trades tbody tr:not([aria-hidden]) td:last-child")?.textContent === firstPnl;
      new MutationObserver((_, observer) => {
        if (window.__answeredAt === undefined || !shown()) return;
        observer.disconnect();
        void screen.getBoundingClientRect(); // style and layout now
        const shownAt = () => (window.__shownAt = performance.now());
        // The frame that paints the result, then the task after it.
        if (frame) requestAnimationFrame(() => setTimeout(shownAt, 0));
        else shownAt();
      }).observe(screen, { childList: true, subtree: true, characterData: true });
    },
    {
      answer: JSON.stringify(answer),
      pnl: money(answer.stats.total_pnl),
      firstPnl: money(first.pnl),
      count: answer.trades.length.toLocaleString("en-US"),
      frame,
      view,
    },
  );
  await screen.getByRole("button", { name: "Run backtest" }).click();
  const ms = await (await page.waitForFunction(() => window.__shownAt && window.__shownAt - window.__answeredAt)).jsonValue();
  await screen.getByRole("button", { name: "Run backtest" }).waitFor();
  return ms / 1000;
}

/** Chooses `view` in the view select; resolves with the seconds from the choice until its
 *  chart is in the document and laid out. */
function choose(view) {
  return page.evaluate((view) => {
    const screen = document.querySelectorAll(".section")[1];
    const select = screen.querySelector(".field.inline select");
    const started = performance.now();
    select.value = view;
    select.dispatchEvent(new Event("change", { bubbles: true }));
    // The choice is a discrete event: its render and commit are done when dispatch returns.
    if (screen.querySelector(view === "equity" ? "path.equity" : ".breakdown") === null) throw new Error(`no ${view} drawn`);
    void screen.getBoundingClientRect(); // style and layout now
    return (performance.now() - started) / 1000;
  }, view);
}

// List every trade from now on, as a user who pressed "Show all" once.
await measure(result(301, 100, seed++), { frame: true });
await screen.getByRole("button", { name: /^Show all/ }).click();

console.log("ready");
for await (const line of createInterface({ input: process.stdin })) {
  if (line === "trades") {
    console.log(String(await measure(result(2000, 1580, seed++), { frame: true })));
  } else if (line === "equity") {
    await choose("exits");
    const answered = await measure(result(20, 23_000, seed++), { frame: false, view: "exits" });
    console.log(`${await choose("equity")} ${answered}`);
  } else break;
}
await browser.close();
await host.stop();
