/*
 * Tests the JSON of a backtest result. It checks round trips through both readers, the exact
 * compact text written, what the reader accepts, the exact message for each refused input, and
 * non-finite floats written as null and refused on reading. read_back follows the export command's
 * path. result_with_trade, kStats and kLeg assemble complete result texts around one hand-written
 * trade, so that each case changes only what it tests.
 */
#include "engine/sim/backtest_result.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/sim/backtest.h"
#include "engine/sim/sim_test_support.h"
#include "platform/json/json.h"

namespace engine::sim {
namespace {

using platform::json::from_text;
using platform::json::from_value;
using platform::json::parse;
using platform::json::to_text;

// Reads `text` as the export command does: parsed first, then read from the value.
std::expected<BacktestResult, platform::json::Error> read_back(const std::string& text) {
  // A parse error is passed on unchanged, so the caller sees its message.
  auto value = parse(text);
  if (!value) return std::unexpected(value.error());
  return from_value<BacktestResult>(*value);
}

// Builds a real run whose first trade exits between bars, so exit_second is nonzero, and whose
// second trade loses, so profit_factor has a value.
BacktestResult sample_result() {
  using types::OptionType;
  using types::Side;
  std::vector<market::Snapshot> chain;
  // Day 1: a short put entered at 1.20 (value -120) has a 50 % target at -60, crossed two thirds
  // of the way from 1.00 to 0.40, which is 10:03:20. Day 2 opens at 0.40 and the mark rises to
  // 2.5, a loss.
  const double prices[] = {1.20, 1.00, 0.40, 0.40, 2.0, 2.5};
  for (int i = 0; i < 6; ++i) {
    // i / 3 picks the day and i % 3 the bar (09:55, 10:00, 10:05).
    chain.push_back(test::snapshot(20000 + i / 3,
                                   static_cast<market::MinuteOfDay>(595 + 5 * (i % 3)), 100.25,
                                   {test::flat(100, prices[i], 20003, OptionType::Put)}));
  }
  types::StrategySpec s =
      test::strategy({test::at_strike(OptionType::Put, Side::Short, 100)}, 2, "09:55");
  s.exit.profit_target_pct = 50;
  BacktestConfig config;
  config.slippage = 0;
  auto result = run_backtest(s, config, chain);
  EXPECT_TRUE(result.has_value());
  return *result;
}

// Both readers, parse plus from_value and from_text, must give an equal result, and writing that
// result again must reproduce the text byte for byte.
TEST(BacktestResultJson, WriteReadWriteIsTheIdentity) {
  const BacktestResult result = sample_result();
  ASSERT_EQ(result.trades.size(), 2u);
  // 20 is the second within 10:03 at which the target was crossed.
  EXPECT_EQ(result.trades[0].exit_second, 20);
  EXPECT_TRUE(result.stats.profit_factor.has_value());
  const std::string text = to_text(result);
  auto from_value_reader = read_back(text);
  ASSERT_TRUE(from_value_reader.has_value()) << from_value_reader.error().message();
  EXPECT_EQ(*from_value_reader, result);
  EXPECT_EQ(to_text(*from_value_reader), text);
  auto from_text_reader = from_text<BacktestResult>(text);
  ASSERT_TRUE(from_text_reader.has_value());
  EXPECT_EQ(*from_text_reader, result);
}

// Members are written in declaration order, not alphabetically like error objects. A Timestamp is
// written as an object with date and minute_et, and an absent profit_factor is written as null.
TEST(BacktestResultJson, WrittenForm) {
  BacktestResult r;
  r.equity_curve = {{{20000, 575}, 100000}};
  r.stats.final_equity = 100000;
  EXPECT_EQ(
      to_text(r),
      R"({"trades":[],"equity_curve":[{"time":{"date":20000,"minute_et":575},"equity":100000}],)"
      R"("stats":{"trades":0,"wins":0,"losses":0,"win_rate":0,"total_pnl":0,)"
      R"("final_equity":100000,"avg_win":0,"avg_loss":0,"profit_factor":null,)"
      R"("max_drawdown":0,"max_drawdown_pct":0,"cagr":0,"max_margin_used":0,)"
      R"("max_margin_pct":0,"skipped_entries":0}})");

  Trade t;
  t.entry_time = {20000, 575};
  t.exit_time = {20000, 603};
  t.exit_second = 20;
  t.reason = ExitReason::ProfitTarget;
  t.entry_value = -120;
  // The NaN is written as null. The trade is built by hand, so pnl stays at its default of 0 and
  // is not computed from the values.
  t.exit_value = std::numeric_limits<double>::quiet_NaN();
  // Positional fields in their written order: type, side, quantity, strike, expiry, entry price,
  // exit price.
  t.legs = {{types::OptionType::Put, types::Side::Short, 1, 4500, 20000, 1.2, 0.6}};
  EXPECT_EQ(
      to_text(t),
      R"({"entry_time":{"date":20000,"minute_et":575},"exit_time":{"date":20000,"minute_et":603},)"
      R"("exit_second":20,"reason":"profit_target","entry_value":-120,"exit_value":null,)"
      R"("commissions":0,"pnl":0,"margin":0,"legs":[{"option_type":"put","side":"short",)"
      R"("quantity":1,"strike":4500,"expiry":20000,"entry_price":1.2,"exit_price":0.6}]})");
}

// A complete stats object without profit_factor, the one member that may be left out.
const std::string kStats =
    R"({"trades":1,"wins":1,"losses":0,"win_rate":100,"total_pnl":5,"final_equity":100005,)"
    R"("avg_win":5,"avg_loss":0,"max_drawdown":0,"max_drawdown_pct":0,"cagr":0,)"
    R"("max_margin_used":0,"max_margin_pct":0,"skipped_entries":0})";

// Wraps one trade's text into a result with an empty curve and kStats, so that each case varies
// only the trade.
std::string result_with_trade(const std::string& trade) {
  return R"({"trades":[)" + trade + R"(],"equity_curve":[],"stats":)" + kStats + "}";
}

const std::string kLeg =
    R"({"option_type":"put","side":"short","quantity":1,"strike":4500,"expiry":20000,)"
    R"("entry_price":1,"exit_price":0.5})";

TEST(BacktestResultJson, ReadingRules) {
  // A trade without exit_second gets 0; unknown members are ignored; whole floats read.
  auto r = read_back(result_with_trade(
      R"({"entry_time":{"date":20000,"minute_et":575},"exit_time":[20000,600],)"
      R"("reason":{"stop_loss":null},"entry_value":-100,"exit_value":-50,"commissions":1,)"
      R"("pnl":49,"margin":400,"legs":[)" +
      kLeg + R"(],"display":"shown"})"));
  ASSERT_TRUE(r.has_value()) << r.error().message();
  ASSERT_EQ(r->trades.size(), 1u);
  EXPECT_EQ(r->trades[0].exit_second, 0);
  EXPECT_EQ(r->trades[0].reason, ExitReason::StopLoss);
  EXPECT_EQ(r->trades[0].exit_time, (market::Timestamp{20000, 600}));
  EXPECT_EQ(r->trades[0].legs[0].strike, 4500.0);
  // kStats leaves out profit_factor, so it reads as absent.
  EXPECT_FALSE(r->stats.profit_factor.has_value());
}

// Each case breaks one rule, and its message must match exactly.
TEST(BacktestResultJson, RefusedInputs) {
  const std::string trade_head =
      R"({"entry_time":{"date":20000,"minute_et":575},"exit_time":{"date":20000,"minute_et":600},)";
  const std::string trade_tail =
      R"("entry_value":-100,"exit_value":-50,"commissions":1,"pnl":49,"margin":400,"legs":[)";
  struct Case {
    std::string text;
    std::string message;
  };
  // The message "missing field `trades`" in the fifth case names the stats record's own trades
  // member. Records read as arrays need exactly their members: 1 of Trade's 10 is refused, and 3
  // for EquityPoint is too many. Integer fields refuse null, negatives and floats such as 2.0, and
  // float fields refuse null.
  const Case cases[] = {
      {result_with_trade(trade_head + R"("exit_second":null,"reason":"expiry",)" + trade_tail +
                         kLeg + "]}"),
       "invalid type: null, expected u16"},
      {result_with_trade(trade_head + R"("reason":"stoploss",)" + trade_tail + kLeg + "]}"),
       "unknown variant `stoploss`, expected one of `profit_target`, `stop_loss`, "
       "`time_of_day`, `dte`, `max_days`, `expiry`, `end_of_data`"},
      {result_with_trade(trade_head + R"("reason":"expiry",)" + trade_tail +
                         R"({"option_type":"put","side":"short","quantity":2.0,"strike":1,)"
                         R"("expiry":1,"entry_price":1,"exit_price":1}]})"),
       "invalid type: floating point `2.0`, expected u32"},
      {result_with_trade(trade_head + R"("reason":"expiry",)" + trade_tail +
                         R"({"option_type":"put","side":"short","quantity":1,"strike":null,)"
                         R"("expiry":1,"entry_price":1,"exit_price":1}]})"),
       "invalid type: null, expected f64"},
      {R"({"trades":[],"equity_curve":[],"stats":{"wins":0}})", "missing field `trades`"},
      {R"({"trades":[],"equity_curve":[]})", "missing field `stats`"},
      {R"({"trades":"none","equity_curve":[],"stats":)" + kStats + "}",
       "invalid type: string \"none\", expected a sequence"},
      {R"({"trades":["x"],"equity_curve":[],"stats":)" + kStats + "}",
       "invalid type: string \"x\", expected struct Trade"},
      {R"({"trades":[[{"date":1,"minute_et":1}]],"equity_curve":[],"stats":)" + kStats + "}",
       "invalid length 1, expected struct Trade with 10 elements"},
      {R"({"trades":[],"equity_curve":[[{"date":1,"minute_et":1},1,2]],"stats":)" + kStats + "}",
       "invalid length 3, expected fewer elements in array"},
      {R"({"trades":[],"equity_curve":[{"time":[1],"equity":1}],"stats":)" + kStats + "}",
       "invalid length 1, expected struct Timestamp with 2 elements"},
      {R"({"trades":[],"equity_curve":[{"time":{"date":1,"minute_et":-1},"equity":1}],"stats":)" +
           kStats + "}",
       "invalid value: integer `-1`, expected u16"},
      {R"([[],[]])", "invalid length 2, expected struct BacktestResult with 3 elements"},
      {R"(5)", "invalid type: integer `5`, expected struct BacktestResult"},
  };
  // ASSERT stops the loop at the first case that reads successfully.
  for (const Case& c : cases) {
    auto r = read_back(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().message(), c.message) << c.text;
  }
}

// Infinity is written as null, which the float member then refuses, so such a result cannot make a
// round trip.
TEST(BacktestResultJson, NonFiniteFloatsAreWrittenAsNullAndRefusedBack) {
  BacktestResult r = sample_result();
  r.equity_curve[0].equity = std::numeric_limits<double>::infinity();
  const std::string text = to_text(r);
  EXPECT_NE(text.find(R"("equity":null)"), std::string::npos);
  EXPECT_FALSE(read_back(text).has_value());
}

}  // namespace
}  // namespace engine::sim
