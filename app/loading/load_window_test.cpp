// The blocking load from each source choice, against a fake terminal on 127.0.0.1 and a
// real cache in a temporary folder. Databento loads read the credential store and live in
// load_window_keyring_test.cpp.
#include "app/loading/load_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include "engine/market/calendar.h"
#include "platform/json/json.h"
#include "testing/chain_text.h"
#include "testing/fake_terminal.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using engine::market::DayNumber;
using thetadata::ApiVersion;

const DayNumber kJan3 = engine::market::days_from_civil(2024, 1, 3);

// Jan 3 and 4 at 30-minute bars, expiries up to two days out: 14 bars a day, a small
// request (8 days in flight).
feed::ChainRequest window(DayNumber last = kJan3 + 1) {
  return {.option_root = "SPXW",
          .underlying = feed::underlying::Index{"SPX"},
          .start = kJan3,
          .end = last,
          .interval_minutes = 30,
          .max_dte = 2,
          .session_start_minute = 570,
          .session_end_minute = 960,
          .rate = 0.05,
          .dividend_yield = 0.01};
}

std::string wire(const AppError& error) { return platform::json::to_text(to_wire(error)); }

class LoadWindow : public ::testing::Test {
 protected:
  LoadWindow() { terminal_.market.expirations = {kJan3, kJan3 + 1, kJan3 + 2}; }

  std::expected<LoadedWindow, AppError> load(const Source& choice,
                                             const feed::ChainRequest& request = window()) {
    return load_window(choice, request, state_,
                       [this](const LoadProgress& p) { messages_.push_back(p); },
                       {.terminal_base_url = terminal_.base_url()});
  }

  std::filesystem::path day_file(const char* name) const {
    return dir_.path() / "chains" / "SPXW" / "30m" / name;
  }

  testing_support::FakeTerminal terminal_;
  testing_support::TempDir dir_;
  AppState state_{dir_.path()};
  std::vector<LoadProgress> messages_;
};

TEST_F(LoadWindow, ThetaDataPullsIntoTheCacheWhichTheCacheChoiceThenServes) {
  auto pulled = load(vendor::ThetaData{ApiVersion::V3});
  ASSERT_TRUE(pulled) << wire(pulled.error());
  EXPECT_EQ(platform::json::to_text(pulled->source),
            R"({"pulled_from":{"vendor":"theta","version":"v3"},"days_cached":0,"days_pulled":2})");
  EXPECT_EQ(pulled->snapshots.size(), 2u * 14);
  EXPECT_EQ(pulled->snapshots.front().quotes.size(), 12u);  // 3 expiries, 2 strikes, 2 rights
  EXPECT_EQ(pulled->snapshots.back().quotes.size(), 8u);
  EXPECT_EQ(messages_.size(), 4u);  // one batch: before it, after each day, before the read
  EXPECT_TRUE(std::filesystem::exists(day_file("20240103.parquet")));
  EXPECT_TRUE(std::filesystem::exists(day_file("20240104.parquet")));

  const std::size_t requests = terminal_.targets().size();
  messages_.clear();
  auto cached = load(source::Cache{});
  ASSERT_TRUE(cached) << wire(cached.error());
  EXPECT_EQ(platform::json::to_text(cached->source),
            R"({"pulled_from":null,"days_cached":2,"days_pulled":0})");
  EXPECT_EQ(testing_support::chain_text(cached->snapshots, kJan3),
            testing_support::chain_text(pulled->snapshots, kJan3));
  EXPECT_EQ(messages_, (std::vector<LoadProgress>{{.date = kJan3, .reading = 2}}));
  EXPECT_GT(cached->load, pulled->load);  // numbered in the order they held the load lock

  auto longer = load(source::Cache{}, window(kJan3 + 2));
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.error(), AppError(app_error::NoSource{}));
  EXPECT_EQ(terminal_.targets().size(), requests);
}

TEST_F(LoadWindow, VersionTwoLoadsAnswerTheirVersion) {
  auto pulled = load(vendor::ThetaData{ApiVersion::V2});
  ASSERT_TRUE(pulled) << wire(pulled.error());
  EXPECT_EQ(platform::json::to_text(pulled->source),
            R"({"pulled_from":{"vendor":"theta","version":"v2"},"days_cached":0,"days_pulled":2})");
  EXPECT_EQ(pulled->snapshots.size(), 2u * 14);
}

// A stock's OHLC bar is stamped with its opening time: the bar of 09:31 opens with the
// trade standing beside the 09:31 quotes and closes just before 09:32. The chain, pulled
// into the cache and read back, pairs the quotes of 09:31 with that open, in both versions.
TEST_F(LoadWindow, AStockChainsSpotAtABarIsTheOpenOfTheBarStampedThen) {
  feed::ChainRequest stock = window(kJan3);
  stock.underlying = feed::underlying::Stock{"SPY"};
  stock.interval_minutes = 1;
  stock.max_dte = 0;
  for (ApiVersion version : {ApiVersion::V3, ApiVersion::V2}) {
    std::filesystem::remove_all(dir_.path() / "chains");
    auto pulled = load(vendor::ThetaData{version}, stock);
    ASSERT_TRUE(pulled) << wire(pulled.error());
    ASSERT_EQ(pulled->snapshots.size(), 391u);
    const engine::market::Snapshot& bar = pulled->snapshots.at(1);
    ASSERT_EQ(bar.time, (engine::market::Timestamp{kJan3, 571}));
    EXPECT_EQ(bar.spot, testing_support::fake_spot(kJan3, 571));
    // The close would be the price a minute on, beside the next bar's quotes.
    EXPECT_LT(bar.spot, testing_support::fake_spot(kJan3, 572) - 0.005);
    auto cached = load(source::Cache{}, stock);
    ASSERT_TRUE(cached) << wire(cached.error());
    EXPECT_EQ(cached->snapshots.at(1).spot, bar.spot);
  }
  EXPECT_NE(terminal_.targets().back().find("/v2/hist/stock/ohlc?root=SPY&"), std::string::npos);
}

// Eight days of SPXW's 5-minute bars to 17 DTE (a small request: eight day threads at once),
// quoted expiration by expiration (version 3's one-day form refused with 471), through a
// terminal that runs 2 requests at once and holds 16 more in its queue, as a Value account's
// does: every day loads, no request finds the queue full, and the terminal never holds more
// than the version's bound (16 for version 3, 4 for version 2).
TEST_F(LoadWindow, EightSmallDaysByExpirationStayWithinTheTerminalsQueue) {
  feed::ChainRequest request = window(kJan3 + 7);
  request.interval_minutes = 5;
  request.max_dte = 17;
  const struct {
    ApiVersion version;
    std::size_t bound;
  } cases[] = {{ApiVersion::V3, 16}, {ApiVersion::V2, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound);
    testing_support::FakeTerminal terminal;
    for (DayNumber day = kJan3; day <= kJan3 + 7 + 17; ++day) {
      if (engine::market::is_weekday(day)) terminal.market.expirations.push_back(day);
    }
    terminal.set_limits(2, 16);
    terminal.set_delay(std::chrono::milliseconds(2));
    terminal.intercept([](const testing_support::FakeRequest& q)
                           -> std::optional<testing_support::ScriptedAnswer> {
      if (!q.query.count("date")) return std::nullopt;
      return testing_support::ScriptedAnswer{.status = 471, .body = "not subscribed"};
    });
    std::filesystem::remove_all(dir_.path() / "chains");
    auto pulled =
        load_window(vendor::ThetaData{c.version}, request, state_, [](const LoadProgress&) {},
                    {.terminal_base_url = terminal.base_url()});
    ASSERT_TRUE(pulled) << wire(pulled.error());
    EXPECT_EQ(pulled->source.days_pulled, 8u);
    EXPECT_EQ(pulled->snapshots.size(), 8u * 79);
    EXPECT_EQ(terminal.refused_for_queue(), 0u);
    EXPECT_LE(terminal.max_in_flight(), c.bound);
    EXPECT_GT(terminal.max_in_flight(), 2u) << "the terminal's queue was never used";
  }
}

// A second session of the account holds the terminal: its status 478 is named, and waiting
// does not clear it, so the load fails at once.
TEST_F(LoadWindow, ATakenTerminalSessionReadsInvalidSessionIdWithoutARetry) {
  terminal_.session_taken = true;
  auto failed = load(vendor::ThetaData{ApiVersion::V3}, window(kJan3));
  ASSERT_FALSE(failed);
  EXPECT_EQ(wire(failed.error()),
            R"({"detail":{"detail":{"message":"Invalid session ID: this account is in use )"
            R"(elsewhere","name":"INVALID_SESSION_ID","status":478},"error":"api"},)"
            R"("error":"theta"})");
  EXPECT_EQ(terminal_.targets().size(), 1u);
}

TEST_F(LoadWindow, TerminalFailuresAreThetaErrorsUnchanged) {
  const std::string base = "http://127.0.0.1:" + std::to_string(testing_support::closed_port());
  auto failed = load_window(vendor::ThetaData{ApiVersion::V3}, window(), state_,
                            [](const LoadProgress&) {}, {.terminal_base_url = base});
  ASSERT_FALSE(failed);
  const auto* theta = failed.error().as<thetadata::ThetaError>();
  ASSERT_NE(theta, nullptr) << wire(failed.error());
  const auto* unreachable = theta->as<thetadata::UnreachableError>();
  ASSERT_NE(unreachable, nullptr) << wire(failed.error());
  EXPECT_EQ(unreachable->url.rfind(base, 0), 0u) << unreachable->url;
}

TEST_F(LoadWindow, UnreadableSettingsEndADatabentoLoadBeforeTheLockEvenWhenCached) {
  ASSERT_TRUE(load(vendor::ThetaData{ApiVersion::V3}));
  ASSERT_TRUE(load(source::Cache{}));  // the window is cached

  const std::filesystem::path file = state_.settings->path();
  const struct {
    std::function<void()> spoil;
    bool malformed;
  } cases[] = {
      {[&] { std::ofstream(file) << "{\"databento_key\": "; }, true},
      {[&] { std::filesystem::create_directory(file); }, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(file);
    c.spoil();
    std::unique_lock held(*state_.load_lock);  // a load running elsewhere
    auto answer = std::async(std::launch::async, [&] { return load(vendor::Databento{}); });
    const bool waited = answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
    held.unlock();
    auto failed = answer.get();
    EXPECT_FALSE(waited) << "the load waited for the lock";
    ASSERT_FALSE(failed);
    const auto* error = failed.error().as<settings::SettingsError>();
    ASSERT_NE(error, nullptr) << wire(failed.error());
    EXPECT_EQ(std::holds_alternative<settings::MalformedError>(*error), c.malformed);
    EXPECT_EQ(failed.error(), AppError(state_.settings->read().error()));
  }
}

}  // namespace
}  // namespace quandrel_lib
