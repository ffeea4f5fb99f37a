// The chain-loading command through the handler, against the fake terminal on 127.0.0.1
// and a real cache in a temporary folder: the summary, the slot, progress on the channel,
// cancelling, and what a long load must not hold up.
#include "app/chain/load_chain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/chain/load_chain_test_support.h"
#include "app/commands/handler.h"
#include "engine/market/calendar.h"
#include "engine/sim/backtest_result.h"
#include "engine/sweep/sweep.h"
#include "engine/synth/demo_strategy.h"
#include "platform/json/json.h"
#include "testing/fake_terminal.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using namespace std::chrono_literals;
using engine::market::DayNumber;
using testing_support::IpcAnswer;

using test::kCache;
using test::kJan3;
using test::kTheta2;
using test::kTheta3;
using test::window;

// Holds the fake terminal's quote requests until released, and tells when one waits. A
// cancelled load abandons its requests, so the terminal may still be serving one after the
// test has its answer: the interceptor shares the state it waits on, and a stall ended
// (released, or gone) lets every later request through.
class Stall {
 public:
  void arm(testing_support::FakeTerminal& terminal) {
    terminal.intercept([state = state_](const testing_support::FakeRequest& request)
                           -> std::optional<testing_support::ScriptedAnswer> {
      if (request.path.find("quote") == std::string::npos) return std::nullopt;
      std::unique_lock hold(state->mutex);
      ++state->waiting;
      state->changed.notify_all();
      state->changed.wait(hold, [&] { return state->released; });
      return std::nullopt;
    });
  }
  bool wait_until_held(std::chrono::milliseconds timeout = 30s) {
    std::unique_lock hold(state_->mutex);
    return state_->changed.wait_for(hold, timeout, [&] { return state_->waiting > 0; });
  }
  void release() {
    const std::lock_guard hold(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }
  ~Stall() { release(); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    bool released = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class LoadChain : public test::HandlerOnTerminal {};

TEST_F(LoadChain, APullAnswersItsSummaryAfterItsProgressAndBecomesTheLoadedChain) {
  const Loading loading = start(kTheta3, window(kJan3, kJan3 + 1));
  const IpcAnswer pulled = answer_of(loading);
  ASSERT_TRUE(pulled.resolved) << pulled.json;
  auto summary = platform::json::from_text<ChainSummary>(pulled.json);
  ASSERT_TRUE(summary) << pulled.json;
  EXPECT_EQ(summary->option_root, "SPXW");
  EXPECT_EQ(summary->underlying, "SPX");
  EXPECT_EQ(summary->bars, 28u);                   // 14 half-hour bars a day
  EXPECT_EQ(summary->quotes, 14u * 12 + 14u * 8);  // 3 expiries, then 2, of 2 strikes
  EXPECT_EQ(summary->expiries, 3u);
  EXPECT_EQ(summary->first, (engine::market::Timestamp{kJan3, 570}));
  EXPECT_EQ(summary->last, (engine::market::Timestamp{kJan3 + 1, 960}));
  EXPECT_TRUE(summary->spot.has_value());
  EXPECT_EQ(platform::json::to_text(summary->source),
            R"({"pulled_from":{"vendor":"theta","version":"v3"},"days_cached":0,"days_pulled":2})");

  // Progress: before the one batch, then after each day, then before the read-back; all
  // before the answer.
  const std::vector<std::string> log = host_.page()->log();
  const std::string channel = "message " + std::to_string(loading.channel) + " ";
  const std::string pulling = R"(,"reading":null,"released_chain":false})";
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0],
            channel + R"({"days_done":0,"days_total":2,"date":)" + std::to_string(kJan3) + pulling);
  EXPECT_EQ(log[2], channel + R"({"days_done":2,"days_total":2,"date":)" +
                        std::to_string(kJan3 + 1) + pulling);
  EXPECT_EQ(log[3], channel + R"({"days_done":2,"days_total":2,"date":)" + std::to_string(kJan3) +
                        R"(,"reading":2,"released_chain":false})");
  EXPECT_TRUE(log[4].starts_with("answer ")) << log[4];

  EXPECT_EQ(call("loaded_chain"), pulled);

  const IpcAnswer cached = load(kCache, window(kJan3, kJan3 + 1));
  ASSERT_TRUE(cached.resolved) << cached.json;
  auto again = platform::json::from_text<ChainSummary>(cached.json);
  ASSERT_TRUE(again);
  EXPECT_EQ(platform::json::to_text(again->source),
            R"({"pulled_from":null,"days_cached":2,"days_pulled":0})");
  again->source = summary->source;
  EXPECT_EQ(*again, *summary);
  EXPECT_EQ(host_.page()->messages(loading.channel).size(), 4u);
}

TEST_F(LoadChain, TheVersionOfAPullFollowsTheSourceAndAStockKeepsItsSymbol) {
  const IpcAnswer pulled =
      load(kTheta2, window(kJan3, kJan3, R"({"kind":"stock","symbol":"AAPL"})"));
  ASSERT_TRUE(pulled.resolved) << pulled.json;
  EXPECT_NE(pulled.json.find(R"("underlying":"AAPL")"), std::string::npos) << pulled.json;
  EXPECT_NE(pulled.json.find(R"("pulled_from":{"vendor":"theta","version":"v2"})"),
            std::string::npos)
      << pulled.json;
}

// A root the terminal has no data for loads no quote: an error naming the root and the
// window, and the loaded chain stays, as after any failure. The days the terminal
// answered as empty stay cached, listed without a trading day, until the series is
// cleared.
TEST_F(LoadChain, AWindowWithoutAQuoteIsAnErrorAndAFailureLeavesTheChain) {
  ASSERT_TRUE(load(kTheta3, window(kJan3, kJan3)).resolved);
  const IpcAnswer before = call("loaded_chain");
  std::string spxq = window(kJan3 + 1, kJan3 + 2);
  spxq.replace(spxq.find("SPXW"), 4, "SPXQ");
  const IpcAnswer nothing{false, R"({"detail":{"end":)" + std::to_string(kJan3 + 2) +
                                     R"(,"option_root":"SPXQ","start":)" +
                                     std::to_string(kJan3 + 1) + R"(},"error":"no_quotes"})"};
  EXPECT_EQ(load(kTheta3, spxq), nothing);
  EXPECT_EQ(call("loaded_chain"), before);
  const IpcAnswer usage = call("cache_usage");
  EXPECT_NE(usage.json.find(R"({"key":{"option_root":"SPXQ","interval_minutes":30},)"
                            R"("underlying":"SPX","days":2,"trading_days":0,"bars":0,)"),
            std::string::npos)
      << usage.json;
  EXPECT_EQ(load(kCache, spxq), nothing);
  EXPECT_EQ(
      call("clear_cached_series", R"({"key":{"option_root":"SPXQ","interval_minutes":30}})").json,
      "[" + usage.json.substr(usage.json.find(R"({"key":{"option_root":"SPXW")")));
  EXPECT_EQ(load(kCache, spxq), (IpcAnswer{false, R"({"error":"no_source"})"}));

  EXPECT_EQ(load(kCache, window(kJan3, kJan3 + 9)), (IpcAnswer{false, R"({"error":"no_source"})"}));
  EXPECT_EQ(load(kTheta3, window(kJan3 + 1, kJan3)).json,
            R"({"detail":"end date precedes start date","error":"request"})");
  EXPECT_EQ(call("loaded_chain"), before);
}

// The free memory a host states to the handler is what its loads count on: with none, a
// window is refused before it is read, and nothing is loaded.
TEST_F(LoadChain, TheFreeMemoryAHostStatesIsWhatItsLoadsCountOn) {
  Handler stated{state_, dialog_, {.terminal_base_url = terminal_.base_url()}, [] {
                   return std::uint64_t{0};
                 }};
  testing_support::TestHost host{[&](platform::ipc::Request& r) { return stated.handle(r); }};
  const std::string channel =
      testing_support::TestPage::channel_argument(host.page()->open_channel());
  const IpcAnswer refused =
      host.call("load_chain", R"({"source":)" + std::string(kTheta3) + R"(,"request":)" +
                                  window(kJan3, kJan3) + R"(,"onProgress":)" + channel + "}");
  EXPECT_FALSE(refused.resolved);
  EXPECT_TRUE(refused.json.starts_with(R"({"detail":{"available_bytes":0,"needed_bytes":)"))
      << refused.json;
  EXPECT_TRUE(refused.json.ends_with(R"(},"error":"memory"})")) << refused.json;
  EXPECT_EQ(host.call("loaded_chain"), (IpcAnswer{true, "null"}));
}

TEST_F(LoadChain, UnreadableArgumentsLoadNothing) {
  const std::string request = window(kJan3, kJan3);
  const std::uint64_t channel = host_.page()->open_channel();
  const std::string progress = testing_support::TestPage::channel_argument(channel);
  const std::string unknown_channel =
      R"({"source":{"vendor":"cache"},"request":)" + request + R"(,"onProgress":"__CHANNEL__:99"})";
  const struct {
    std::string arguments;
    std::string reason;
  } cases[] = {
      {R"({"source":{"vendor":"yahoo"},"request":)" + request + R"(,"onProgress":)" + progress +
           "}",
       "invalid args `source` for command `load_chain`: unknown variant `yahoo`, expected one of "
       "`cache`, `theta`, `databento` at line 1 column 27"},
      {R"({"source":{"vendor":"theta"},"request":)" + request + R"(,"onProgress":)" + progress +
           "}",
       "invalid args `source` for command `load_chain`: missing field `version` at line 1 "
       "column 28"},
      {R"({"source":{"vendor":"cache"},"request":{},"onProgress":)" + progress + "}",
       "invalid args `request` for command `load_chain`: missing field `option_root` at line 1 "
       "column 41"},
      {unknown_channel,
       "invalid args `onProgress` for command `load_chain`: the page has no "
       "channel 99 at line 1 column " +
           std::to_string(unknown_channel.size() - 1)},
      {R"({"source":{"vendor":"cache"},"request":)" + request + "}",
       "command load_chain missing required key onProgress"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("load_chain", c.arguments),
              (IpcAnswer{false, platform::json::to_text(c.reason)}))
        << c.arguments;
  }
  EXPECT_TRUE(terminal_.targets().empty());
  EXPECT_EQ(call("loaded_chain"), (IpcAnswer{true, "null"}));
}

TEST_F(LoadChain, ALongLoadHoldsUpNeitherTheQuickCommandsNorTheCacheUsage) {
  ASSERT_TRUE(load(kTheta3, window(kJan3, kJan3)).resolved);
  const IpcAnswer before = call("loaded_chain");

  Stall stall;
  stall.arm(terminal_);
  const Loading loading = start(kTheta3, window(kJan3 + 1, kJan3 + 2));
  ASSERT_TRUE(stall.wait_until_held());
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(call("loaded_chain"), before);
  const IpcAnswer usage = call("cache_usage");
  EXPECT_TRUE(usage.resolved) << usage.json;
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);
  EXPECT_FALSE(loading.call->answered());
  stall.release();
  const IpcAnswer loaded = answer_of(loading);
  EXPECT_TRUE(loaded.resolved) << loaded.json;
}

TEST_F(LoadChain, ACancelledLoadKeepsTheEarlierChain) {
  ASSERT_TRUE(load(kTheta3, window(kJan3, kJan3)).resolved);
  const IpcAnswer before = call("loaded_chain");

  Stall stall;
  stall.arm(terminal_);
  // Twelve weekdays and their emptys: more days than one batch holds.
  const Loading loading = start(kTheta3, window(kJan3 + 7, kJan3 + 24));
  ASSERT_TRUE(stall.wait_until_held());
  EXPECT_EQ(call("cancel_load"), (IpcAnswer{true, "null"}));
  // The requests under way are abandoned: the answer comes while the terminal holds them.
  EXPECT_EQ(answer_of(loading), (IpcAnswer{false, R"({"error":"cancelled"})"}));
  stall.release();
  EXPECT_EQ(call("loaded_chain"), before);
}

TEST_F(LoadChain, AClearDuringALoadWaitsForItAndTheLoadKeepsEveryDay) {
  ASSERT_TRUE(load(kTheta3, window(kJan3, kJan3 + 1)).resolved);  // two days cached

  Stall stall;
  stall.arm(terminal_);
  const Loading loading = start(kTheta3, window(kJan3, kJan3 + 6));  // pulls the rest
  ASSERT_TRUE(stall.wait_until_held());
  auto clear =
      host_.send("clear_cached_series", R"({"key":{"option_root":"SPXW","interval_minutes":30}})");
  ASSERT_NE(clear, nullptr);
  EXPECT_FALSE(clear->wait(300ms)) << "the clear did not wait for the load";
  stall.release();

  const IpcAnswer loaded = answer_of(loading);
  ASSERT_TRUE(loaded.resolved) << loaded.json;
  auto summary = platform::json::from_text<ChainSummary>(loaded.json);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->bars, 7u * 14);  // every day of the window (the fake trades emptys)
  EXPECT_EQ(summary->first, (engine::market::Timestamp{kJan3, 570}));

  auto cleared = clear->wait();
  ASSERT_TRUE(cleared);
  EXPECT_EQ(*cleared, (IpcAnswer{true, "[]"}));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "chains" / "SPXW" / "30m"));
}

// Before 2015 a monthly expired on the Saturday after its last trading day, and the terminal
// lists it so: June 2012's on Saturday the 16th. Pulled into the cache and loaded back from
// it, the chain quotes it as expiring on Friday the 15th, so a 0-DTE rule opens it that
// Friday and it closes at that day's last bar (AAPL, PM-settled), and an AM-settled SPX leg
// held from Thursday settles at Friday's first bar, not after the weekend. April 2014's,
// listed on Saturday the 19th, last traded on Thursday the 17th, Good Friday being the
// 18th: through a terminal with no data on Good Friday or the weekend, a call opened on
// Wednesday ends on Thursday, at 16:00 or, AM-settled, at its first bar; it used to stay
// open over the long weekend and close at Monday's first bar.
TEST_F(LoadChain, ASaturdayMonthlyTradesAndSettlesOnItsLastTradingDay) {
  const DayNumber fri = engine::market::days_from_civil(2012, 6, 15);
  const DayNumber thu = engine::market::days_from_civil(2014, 4, 17);
  struct Market {
    std::vector<DayNumber> expirations;
    bool weekends;
    const char* expiries;  // as the loaded chain's summary counts them
  };
  const Market june{{fri + 1, fri + 36}, true, R"("expiries":1,)"};
  // April and May 2014's monthlies, and a weekly listed on Friday the 25th that Monday holds.
  const Market april{{thu + 2, thu + 30, thu + 8}, false, R"("expiries":2,)"};
  // AAPL is PM-settled, SPX AM-settled; the leg expires on the exit's day.
  const struct {
    const char* root;
    const Market& market;
    DayNumber first, last;
    std::uint32_t max_dte, dte;
    engine::market::Timestamp entry, exit;
  } cases[] = {
      {"AAPL", june, fri, fri, 0, 0, {fri, 600}, {fri, 960}},
      {"SPX", june, fri - 1, fri, 1, 1, {fri - 1, 600}, {fri, 570}},
      {"AAPL", april, thu - 1, thu + 4, 4, 1, {thu - 1, 600}, {thu, 960}},
      {"SPX", april, thu - 1, thu + 4, 4, 1, {thu - 1, 600}, {thu, 570}},
  };
  for (const auto& c : cases) {
    for (const char* source : {kTheta3, kTheta2}) {
      SCOPED_TRACE(std::string(c.root) + " " + std::to_string(c.exit.date) + " " + source);
      std::filesystem::remove_all(dir_.path() / "chains");
      terminal_.market.root = c.root;
      terminal_.market.expirations = c.market.expirations;
      terminal_.market.weekends = c.market.weekends;
      const feed::Underlying underlying = c.root == std::string("SPX")
                                              ? feed::Underlying{feed::underlying::Index{c.root}}
                                              : feed::Underlying{feed::underlying::Stock{c.root}};
      const feed::ChainRequest request{.option_root = c.root,
                                       .underlying = underlying,
                                       .start = c.first,
                                       .end = c.last,
                                       .interval_minutes = 30,
                                       .max_dte = c.max_dte,
                                       .session_start_minute = 570,
                                       .session_end_minute = 960,
                                       .rate = 0.05,
                                       .dividend_yield = 0.01};
      const std::string text = platform::json::to_text(request);
      const IpcAnswer pulled = load(source, text);
      ASSERT_TRUE(pulled.resolved) << pulled.json;
      const IpcAnswer cached = load(kCache, text);
      ASSERT_TRUE(cached.resolved) << cached.json;
      EXPECT_NE(cached.json.find(c.market.expiries), std::string::npos) << cached.json;

      engine::types::StrategySpec spec = engine::synth::demo_strategy();
      spec.underlying = c.root;
      spec.legs = {{.option_type = engine::types::OptionType::Call,
                    .side = engine::types::Side::Long,
                    .quantity = 1,
                    .strike = engine::types::strike::Absolute{4700},
                    .dte_override = std::nullopt}};
      spec.entry.dte = c.dte;
      spec.entry.time_et = "10:00";
      spec.exit = {};
      const IpcAnswer ran =
          call("run_loaded_backtest", "{\"spec\":" + platform::json::to_text(spec) + "}");
      ASSERT_TRUE(ran.resolved) << ran.json;
      auto result = platform::json::from_text<engine::sim::BacktestResult>(ran.json);
      ASSERT_TRUE(result) << ran.json;
      ASSERT_FALSE(result->trades.empty()) << ran.json;
      const engine::sim::Trade& trade = result->trades.front();
      EXPECT_EQ(trade.entry_time, c.entry);
      ASSERT_EQ(trade.legs.size(), 1u);
      EXPECT_EQ(trade.legs[0].expiry, c.exit.date);
      EXPECT_EQ(trade.reason, engine::sim::ExitReason::Expiry);
      EXPECT_EQ(trade.exit_time, c.exit);
    }
  }
}

TEST_F(LoadChain, ASweepFinishesOnTheChainItStartedWith) {
  // The chain that replaces it comes from a cached day of half-hour bars, whose load costs
  // a few milliseconds, while the sweep's 10,000 combinations run on five days of
  // one-minute bars of 41 strikes: on 8 cores the sweep outlasts that load some fifty
  // times over, so a machine with ten times the cores still leaves the load well behind.
  const std::string small_day = window(kJan3, kJan3);
  ASSERT_TRUE(load(kTheta3, small_day).resolved);
  terminal_.market.strikes.clear();
  for (int i = 0; i <= 40; ++i) terminal_.market.strikes.push_back(4500 + 10.0 * i);
  const std::string index = R"({"kind":"index","symbol":"SPX"})";
  ASSERT_TRUE(load(kTheta3, window(kJan3, kJan3 + 6, index, 1)).resolved);
  std::shared_ptr<const std::vector<engine::market::Snapshot>> first;
  state_.loaded.with_chain([&](const LoadedChain* chain) { first = chain->snapshots; });

  engine::sweep::SweepSpec sweep{.base = engine::synth::demo_strategy(), .axes = {}};
  sweep.base.underlying = "SPX";
  std::vector<std::optional<double>> targets;
  std::vector<std::optional<double>> stops;
  for (int i = 1; i <= 100; ++i) targets.push_back(i);
  for (int i = 1; i <= 100; ++i) stops.push_back(5 * i);
  sweep.axes = {engine::sweep::axis::ProfitTargetPct{targets},
                engine::sweep::axis::StopLossPct{stops}};
  // SPXW settles in the afternoon, as the demo strategy does.
  auto expected = engine::sweep::run_sweep(sweep, sweep.base.config, *first);
  ASSERT_TRUE(expected);

  auto running =
      host_.send("run_loaded_sweep", "{\"sweep\":" + platform::json::to_text(sweep) + "}");
  ASSERT_NE(running, nullptr);
  // The gate has passed once the run holds a reference of its own (beside the slot's and
  // this test's).
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (first.use_count() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_GE(first.use_count(), 3) << "the sweep never passed the gate";
  const IpcAnswer replaced = load(kCache, small_day);
  ASSERT_TRUE(replaced.resolved) << replaced.json;
  EXPECT_EQ(call("loaded_chain"), replaced);
  // The slot has let go of the first chain; the run has not, unless it already ended.
  const bool replaced_during_the_run = first.use_count() >= 2;
  const auto answer = running->wait();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (IpcAnswer{true, platform::json::to_text(*expected)}));
  EXPECT_TRUE(replaced_during_the_run) << "the sweep ended before the chain was replaced";
  EXPECT_EQ(first.use_count(), 1);  // only this test's reference is left
}

}  // namespace
}  // namespace quandrel_lib
