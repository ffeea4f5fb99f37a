// A backtest in the real desktop window under Xvfb: the demonstration strategy run on the
// generated chain from the Backtests screen, through the host's bridge to the real command
// handler, and its tiles read back against the result the same command answers when the
// page calls it directly. The window is written to desktop-backtests.png.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/desktop_shell/desktop_window.h"

namespace {

using namespace std::chrono_literals;

TEST(DesktopBacktest, RunsTheDemonstrationStrategyOnAGeneratedChainAndShowsItsTiles) {
  desktop_shell::DesktopWindow& desktop = desktop_shell::DesktopWindow::get();
  auto& t = desktop.window();
  auto js = [&](const std::string& body) { return desktop.js(body); };
  const std::string screen = "const screen = document.querySelectorAll('.section')[1];";
  ASSERT_TRUE(t.wait_until(
      [&] {
        return js(screen + "return screen?.querySelector('.strip-title')?.textContent") ==
               "\"0DTE iron condor\"";
      },
      30s));
  js("document.querySelectorAll('.tabs .tab')[1].click()");
  ASSERT_EQ(js(screen + "const run = screen.querySelector('button.run');"
                        "run.click(); return run.textContent"),
            "\"Run backtest\"");
  // The generated chain is built and run on the window's main thread (it blocks the page's
  // other answers meanwhile), so this waits for the result, not for "Running…".
  ASSERT_TRUE(t.wait_until(
      [&] { return js(screen + "return screen.querySelectorAll('.stats .stat').length") == "8"; },
      180s));

  // The tiles as shown, beside the same result asked of the handler through the bridge.
  const std::string shown =
      js(screen +
         "const tile = (label) => [...screen.querySelectorAll('.stats .stat')]"
         "  .find((t) => t.children[0].textContent === label);"
         "return ['Total P&L', 'Win rate'].map((l) => [...tile(l).children].slice(1).map((c) => "
         "c.textContent))"
         "  .concat([[[...screen.querySelectorAll('h2')].find((h) => "
         "h.textContent.startsWith('Trades'))?.textContent]]);");
  const std::string expected = js(
      "const bridge = window.__QUANDREL__;"
      "const spec = await bridge.invoke('default_strategy');"
      "const { stats, trades } = await bridge.invoke('run_synthetic_backtest', { req: { spec } });"
      "const cents = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD' });"
      "const base = stats.final_equity - stats.total_pnl;"
      "return [[cents.format(stats.total_pnl), `${(stats.total_pnl / base * 100).toFixed(2)}%`],"
      "  [`${stats.win_rate.toFixed(1)}%`, `${stats.wins} of ${stats.wins + stats.losses}`],"
      "  [`Trades (${trades.length})`]];");
  EXPECT_EQ(shown, expected);
  EXPECT_NE(shown.find("$"), std::string::npos) << shown;

  t.settle(300ms);
  EXPECT_TRUE(desktop.screenshot("desktop-backtests"));
  js("document.querySelectorAll('.tabs .tab')[0].click()");
}

}  // namespace
