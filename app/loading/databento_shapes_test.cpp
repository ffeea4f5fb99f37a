// Databento loads through the pipeline and a real cache in a temporary folder, against the
// fake historical API answering in the vendor's own shapes: records stamped at the end of
// their minute (so the same market loaded from the fake terminal gives the same bars and
// the same trades), a one-sided quote at the money beside two-sided pairs, and a rate
// limit that asks, in Retry-After, for a longer wait than the client's own pauses.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/loading/databento_source.h"
#include "app/loading/load_through_cache.h"
#include "app/loading/theta_source.h"
#include "engine/market/calendar.h"
#include "engine/sim/backtest.h"
#include "platform/json/json.h"
#include "testing/fake_databento.h"
#include "testing/fake_databento_lines.h"
#include "testing/fake_databento_market.h"
#include "testing/fake_terminal.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using namespace std::chrono_literals;
using engine::market::DayNumber;
using engine::market::Snapshot;
using engine::types::OptionType;
using testing_support::fake_databento::FakeDatabento;

constexpr char kKey[] = "db-test-key";
const DayNumber kJan3 = engine::market::days_from_civil(2024, 1, 3);  // Eastern is UTC-5

std::string wire(const AppError& error) { return platform::json::to_text(to_wire(error)); }

// Whole sessions of one-minute bars over `first` to `last`, expiries up to a day out, with
// neither rate nor dividend yield, so that put-call parity reads the underlying straight off
// the quotes.
feed::ChainRequest window(DayNumber first, DayNumber last) {
  return {.option_root = "SPXW",
          .underlying = feed::underlying::Index{"SPX"},
          .start = first,
          .end = last,
          .interval_minutes = 1,
          .max_dte = 1,
          .session_start_minute = 570,
          .session_end_minute = 960,
          .rate = 0,
          .dividend_yield = 0};
}

// A bar's quotes in one order whatever the vendor's: "minute [strike expiry right bid/ask]...".
std::string bar_text(const Snapshot& bar) {
  std::vector<engine::market::Quote> quotes = bar.quotes;
  std::sort(quotes.begin(), quotes.end(), [](const auto& a, const auto& b) {
    return std::tie(a.expiry, a.strike, a.right) < std::tie(b.expiry, b.strike, b.right);
  });
  std::ostringstream out;
  out << bar.time.date << " " << bar.time.minute_et;
  out.precision(17);
  for (const auto& q : quotes) {
    out << " [" << q.strike << " " << q.expiry << (q.right == OptionType::Call ? "C " : "P ")
        << q.bid << "/" << q.ask << "]";
  }
  return out.str();
}

class DatabentoShapes : public ::testing::Test {
 protected:
  std::expected<LoadedWindow, AppError> load(const ChainSource& source,
                                             const feed::ChainRequest& request,
                                             const store::Store& store) {
    return load_through_cache(&source, request, store, lock_, cancel_, {});
  }

  FakeDatabento api_{kKey};
  testing_support::TempDir dir_;
  const store::Store store_{dir_.path()};
  std::mutex lock_;
  std::atomic<bool> cancel_ = false;
};

// The fake terminal's market, its quotes made consistent with its index (a call less its
// put is the index less the strike), served as the terminal serves it and as Databento
// does: each of the terminal's rows of minute m, the market at m:00, is Databento's record
// stamped m:00, and a record stamped 16:01 holds an after-hours market of 0.05 x 0.95. The
// loads of both, pulled into their caches and read back (the 5-minute one from Databento's
// 1-minute series, thinned), have the same bars with the same quotes, minute for minute,
// 09:30 to 16:00 (nothing of 16:01 in the 16:00 bar), and parity gives the index itself; a
// straddle entering at 09:45 and leaving at 16:00 trades alike on both.
TEST_F(DatabentoShapes, TheSameMarketGivesTheSameBarsAndTradesOnBothVendors) {
  testing_support::FakeTerminal terminal;
  terminal.market.expirations = {kJan3, kJan3 + 1, kJan3 + 2};
  terminal.market.tweak = [](testing_support::FakeQuote& q) {
    const double in_the_money = (testing_support::fake_spot(q.day, q.minute) - q.strike) *
                                (q.right == OptionType::Call ? 1 : -1);
    const auto cents = [](double price) { return std::round(price * 100) / 100; };
    q.bid = cents(q.bid + std::max(in_the_money, 0.0));
    q.ask = cents(q.ask + std::max(in_the_money, 0.0));
  };
  testing_support::fake_databento::hold_market(api_, terminal.market,
                                               {.first_day = kJan3, .last_day = kJan3 + 1});
  const auto straddle = platform::json::from_text<engine::types::StrategySpec>(
      R"({"name":"straddle","underlying":"SPX","legs":[)"
      R"({"option_type":"call","side":"long","quantity":1,"strike":{"mode":"delta","value":0.5}},)"
      R"({"option_type":"put","side":"long","quantity":1,"strike":{"mode":"delta","value":0.5}}],)"
      R"("entry":{"dte":1,"time_et":"09:45","frequency":{"mode":"daily"},"max_concurrent":1},)"
      R"("exit":{"time_et":"16:00"},"sizing":{"mode":"contracts","value":1}})");
  ASSERT_TRUE(straddle);

  const ThetaSource theta(thetadata::ApiVersion::V3, {}, terminal.base_url());
  const DatabentoSource databento(kKey, {.base_url = api_.base_url()});
  for (const std::uint16_t interval : {1, 5}) {
    SCOPED_TRACE(interval);
    feed::ChainRequest request = window(kJan3, kJan3 + 1);
    request.interval_minutes = interval;
    testing_support::TempDir theta_dir;
    auto from_theta = load(theta, request, store::Store(theta_dir.path()));
    ASSERT_TRUE(from_theta) << wire(from_theta.error());
    auto from_databento = load(databento, request, store_);
    ASSERT_TRUE(from_databento) << wire(from_databento.error());

    const std::vector<Snapshot>& expected = from_theta->snapshots;
    const std::vector<Snapshot>& got = from_databento->snapshots;
    ASSERT_EQ(expected.size(), 2u * (390 / interval + 1));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(bar_text(got[i]), bar_text(expected[i]));
      EXPECT_NEAR(got[i].spot, expected[i].spot, 1e-6) << bar_text(got[i]);
    }
    EXPECT_EQ(got.back().time, (engine::market::Timestamp{kJan3 + 1, 960}));

    const auto on_theta = engine::sim::run_backtest(*straddle, {}, expected);
    const auto on_databento = engine::sim::run_backtest(*straddle, {}, got);
    ASSERT_TRUE(on_theta && on_databento);
    ASSERT_EQ(on_theta->trades.size(), 2u);
    EXPECT_EQ(on_theta->trades.front().entry_time, (engine::market::Timestamp{kJan3, 585}));
    EXPECT_EQ(on_theta->trades.front().exit_time, (engine::market::Timestamp{kJan3, 960}));
    EXPECT_EQ(platform::json::to_text(*on_databento), platform::json::to_text(*on_theta));
  }
  EXPECT_EQ(api_.queries().size(), 4u);  // the 5-minute window came from the cache
  EXPECT_TRUE(api_.problems().empty());
}

// An SPXW bar 0 days from expiry with the underlying at 5100.20: consistent
// two-sided pairs at 5095 (call 8.20, put 3.00), 5100 (call 6.30, put 6.10) and 5105 (call
// 3.60, put 8.40), except that the 5100 call is quoted no bid x 6.50. Its mid, 3.25, would
// make 5100's pair the nearest (|3.25 - 6.10| = 2.85) and the spot 3.25 - 6.10 + 5100 =
// 5097.15; parity takes the nearest two-sided pair instead, 5105's (|3.60 - 8.40| = 4.80
// against 5095's 5.20): 3.60 - 8.40 + 5105 = 5100.20. The call stays in the bar as 0 x 6.50,
// in the cache and read back.
TEST_F(DatabentoShapes, AOneSidedCallAtTheMoneyLeavesTheSpotToTheTwoSidedPairs) {
  using testing_support::fake_databento::bidless_quote_line;
  using testing_support::fake_databento::definition_line;
  using testing_support::fake_databento::quote_line;
  const std::int64_t midnight = 1704258000;  // 2024-01-03 05:00 UTC
  const std::int64_t at_ten = midnight + 600 * 60;
  const char* symbols[] = {"SPXW  240103C05095000", "SPXW  240103P05095000",
                           "SPXW  240103C05100000", "SPXW  240103P05100000",
                           "SPXW  240103C05105000", "SPXW  240103P05105000"};
  for (std::uint32_t id = 1; id <= 6; ++id) {
    api_.add("definition", midnight + 60, definition_line(id, symbols[id - 1], midnight + 60));
  }
  api_.add("cbbo-1m", at_ten, quote_line(1, at_ten, 8.1, 8.3));
  api_.add("cbbo-1m", at_ten, quote_line(2, at_ten, 2.9, 3.1));
  api_.add("cbbo-1m", at_ten, bidless_quote_line(3, at_ten, 6.5));
  api_.add("cbbo-1m", at_ten, quote_line(4, at_ten, 6, 6.2));
  api_.add("cbbo-1m", at_ten, quote_line(5, at_ten, 3.5, 3.7));
  api_.add("cbbo-1m", at_ten, quote_line(6, at_ten, 8.3, 8.5));

  const DatabentoSource source(kKey, {.base_url = api_.base_url()});
  auto loaded = load(source, window(kJan3, kJan3), store_);
  ASSERT_TRUE(loaded) << wire(loaded.error());
  ASSERT_EQ(loaded->snapshots.size(), 961u - 600);  // from 10:00, its quotes carried
  const Snapshot& bar = loaded->snapshots.front();
  EXPECT_EQ(bar.time, (engine::market::Timestamp{kJan3, 600}));
  EXPECT_NEAR(bar.spot, 5100.20, 1e-9);
  const auto call = std::find_if(bar.quotes.begin(), bar.quotes.end(), [](const auto& q) {
    return q.strike == 5100 && q.right == OptionType::Call;
  });
  ASSERT_NE(call, bar.quotes.end());
  EXPECT_EQ(call->bid, 0);
  EXPECT_EQ(call->ask, 6.5);
}

// The API limits the load's requests for 5 s, answering 429 with a Retry-After of the
// seconds left: the client waits the 5 s (its own pauses, 0.5 to 1.5 s, would have spent
// its three retries inside the limit and failed the load with "api" 429), and the load
// goes on. The pauses pass the fake's clock instead of the test's. The second day lists one
// pair, since a window without any quote is no load at all.
TEST_F(DatabentoShapes, ARetryAfterOfFiveSecondsIsWaitedAndTheLoadGoesOn) {
  std::vector<std::chrono::milliseconds> pauses;
  std::mutex pauses_lock;
  const DatabentoSource source(
      kKey, {.base_url = api_.base_url(), .sleeper = [&](std::chrono::milliseconds pause) {
               const std::lock_guard hold(pauses_lock);
               pauses.push_back(pause);
               api_.pass_time(pause);
             }});
  using testing_support::fake_databento::definition_line;
  using testing_support::fake_databento::quote_line;
  const std::int64_t midnight = 1704258000;  // 2024-01-03 05:00 UTC
  const std::int64_t at_ten = midnight + 600 * 60;
  api_.add("definition", midnight + 60, definition_line(1, "SPXW  240103C05100000", midnight + 60));
  api_.add("definition", midnight + 60, definition_line(2, "SPXW  240103P05100000", midnight + 60));
  api_.add("cbbo-1m", at_ten, quote_line(1, at_ten, 6.3, 6.5));
  api_.add("cbbo-1m", at_ten, quote_line(2, at_ten, 6.1, 6.3));
  api_.limit_for(5s);
  auto loaded = load(source, window(kJan3 - 1, kJan3), store_);
  ASSERT_TRUE(loaded) << wire(loaded.error());
  EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{5s});
  EXPECT_EQ(loaded->source.days_pulled, 2u);
  // The refused one, then each day's definitions, then the quotes of the day that lists any.
  EXPECT_EQ(api_.queries().size(), 4u);
}

}  // namespace
}  // namespace quandrel_lib
