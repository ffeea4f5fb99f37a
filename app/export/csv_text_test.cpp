/*
 * Checks the CSV text built from backtest and sweep results against the expected files in
 * testdata. Each result is read from its JSON text, as the interface sends it back. The tests
 * cover empty results, every exit reason's text, a locale with a decimal comma, the proposed file
 * names, and how a kind name reads from JSON.
 */
#include "app/export/csv_text.h"

#include <gtest/gtest.h>

#include <clocale>

#include "platform/json/json.h"
#include "testing/file_text.h"

namespace quandrel_lib {
namespace {

// Reads a file from the source tree's export testdata folder, so the expected text stays the same
// wherever the test binary runs.
std::string testdata(const std::string& name) {
  return testing_support::read_file_text(std::string(QUANDREL_SOURCE_DIR) +
                                         "/app/export/testdata/" + name);
}

// Results as the interface sends them back: read from their JSON text.
engine::sim::BacktestResult backtest() {
  // Both parse and from_value return expected values, and they are unwrapped with value(); a
  // broken testdata file therefore fails the test at this point.
  auto value = platform::json::parse(testdata("backtest.json"));
  return platform::json::from_value<engine::sim::BacktestResult>(value.value()).value();
}

engine::sweep::SweepResult sweep() {
  auto value = platform::json::parse(testdata("sweep.json"));
  return platform::json::from_value<engine::sweep::SweepResult>(value.value()).value();
}

// The kind-dispatching backtest_csv must give the same text as the function for each kind.
TEST(CsvText, LayoutsOfASmallResult) {
  EXPECT_EQ(trades_csv(backtest()), testdata("trades.csv"));
  EXPECT_EQ(equity_csv(backtest()), testdata("equity.csv"));
  EXPECT_EQ(stats_csv(backtest()), testdata("stats.csv"));
  EXPECT_EQ(sweep_csv(sweep()), testdata("sweep.csv"));

  EXPECT_EQ(backtest_csv(BacktestCsv::Trades, backtest()), testdata("trades.csv"));
  EXPECT_EQ(backtest_csv(BacktestCsv::Equity, backtest()), testdata("equity.csv"));
  EXPECT_EQ(backtest_csv(BacktestCsv::Stats, backtest()), testdata("stats.csv"));
}

TEST(CsvText, EmptyResultsGiveTheHeaderAlone) {
  // A result built by default has no trades, no equity points and zeroed statistics.
  const engine::sim::BacktestResult empty;
  EXPECT_EQ(trades_csv(empty),
            "entry_date,entry_time,exit_date,exit_time,exit_reason,entry_value,exit_value,"
            "commissions,pnl,margin\n");
  EXPECT_EQ(equity_csv(empty), "date,time,equity\n");
  // Sixteen rows always; no trades reads 0, a missing profit factor an empty cell.
  EXPECT_EQ(stats_csv(empty),
            "metric,value\ntrades,0\nwins,0\nlosses,0\nwin_rate_pct,0.0000\ntotal_pnl,0.00\n"
            "final_equity,0.00\navg_win,0.00\navg_loss,0.00\nprofit_factor,\nmax_drawdown,0.00\n"
            "max_drawdown_pct,0.0000\ncagr_pct,0.0000\nmax_margin_used,0.00\n"
            "max_margin_pct,0.0000\nskipped_entries,0\n");
  // Starts from the real sweep so its axis labels stay, and drops only the runs.
  engine::sweep::SweepResult no_runs = sweep();
  no_runs.runs.clear();
  // The expected text is the first line of sweep.csv, newline included, because substr runs to
  // find('\n') + 1.
  EXPECT_EQ(sweep_csv(no_runs),
            testdata("sweep.csv").substr(0, testdata("sweep.csv").find('\n') + 1));
}

TEST(CsvText, ExitReasonTexts) {
  const std::pair<engine::sim::ExitReason, const char*> cases[] = {
      {engine::sim::ExitReason::ProfitTarget, "profit target"},
      {engine::sim::ExitReason::StopLoss, "stop loss"},
      {engine::sim::ExitReason::TimeOfDay, "time exit"},
      {engine::sim::ExitReason::Dte, "DTE exit"},
      {engine::sim::ExitReason::MaxDays, "max days"},
      {engine::sim::ExitReason::Expiry, "expiry"},
      {engine::sim::ExitReason::EndOfData, "end of data"},
  };
  // Each pass builds a result with one trade that is default apart from its reason, so only the
  // reason cell changes; the zeroed times print as 1970-01-01.
  for (const auto& [reason, text] : cases) {
    engine::sim::BacktestResult result;
    engine::sim::Trade trade;
    trade.reason = reason;
    result.trades.push_back(trade);
    const std::string csv = trades_csv(result);
    // Drops the header line, so that only the single data row is left.
    const std::string row = csv.substr(csv.find('\n') + 1);
    EXPECT_EQ(row, std::string("1970-01-01,00:00,1970-01-01,00:00:00,") + text +
                       ",0.00,0.00,0.00,0.00,0.00\n");
  }
}

// A locale whose decimal mark is a comma changes no number.
TEST(CsvText, NumbersIgnoreTheLocale) {
  // Copied into a std::string because the pointer setlocale returns may be overwritten by the next
  // setlocale call.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  // Both texts are built while the comma locale is active. The old locale is restored before any
  // check, so a failing EXPECT cannot leave it in force.
  const std::string trades = trades_csv(backtest()), sweep_text = sweep_csv(sweep());
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(trades, testdata("trades.csv"));
  EXPECT_EQ(sweep_text, testdata("sweep.csv"));
}

TEST(CsvText, KindsAndProposedNames) {
  EXPECT_EQ(proposed_name(BacktestCsv::Trades), "trades.csv");
  EXPECT_EQ(proposed_name(BacktestCsv::Equity), "equity.csv");
  EXPECT_EQ(proposed_name(BacktestCsv::Stats), "stats.csv");
  EXPECT_EQ(kSweepCsvName, "sweep.csv");
  EXPECT_EQ(platform::json::from_text<BacktestCsv>(R"("equity")"), BacktestCsv::Equity);
  auto capital = platform::json::from_text<BacktestCsv>(R"("Trades")");
  ASSERT_FALSE(capital);
  // Column 8 is the closing quote of the eight-character text `"Trades"`; the reader's match is
  // case-sensitive.
  EXPECT_EQ(capital.error().message(),
            "unknown variant `Trades`, expected one of `trades`, `equity`, `stats` at line 1 "
            "column 8");
}

}  // namespace
}  // namespace quandrel_lib
