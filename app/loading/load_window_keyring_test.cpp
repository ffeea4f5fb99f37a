// Databento loads: the key comes from the data settings, which consult the credential
// store (testing/with-keyring gives each test a private one), and the days from a fake
// historical API on 127.0.0.1 into a real cache in a temporary folder; directly, and as
// the page asks for them, through the handler's load_chain.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/chain/chain_summary.h"
#include "app/commands/handler.h"
#include "app/loading/load_window.h"
#include "app/settings/databento_key_entry.h"
#include "engine/sim/backtest_result.h"
#include "engine/types/strategy_spec.h"
#include "platform/json/json.h"
#include "testing/chain_text.h"
#include "testing/fake_databento.h"
#include "testing/fake_databento_lines.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using engine::market::DayNumber;
using testing_support::IpcAnswer;
using testing_support::fake_databento::bidless_quote_line;
using testing_support::fake_databento::definition_line;
using testing_support::fake_databento::FakeDatabento;
using testing_support::fake_databento::quote_line;

constexpr char kKey[] = "db-test-key";
constexpr DayNumber kMar7 = 19789;                  // 2024-03-07, Eastern is UTC-5
constexpr std::int64_t kMar7Midnight = 1709787600;  // 05:00 UTC

// The UTC instant of an Eastern minute of the day `days` after March 7.
std::int64_t at(int days, int minute_et) {
  return kMar7Midnight + std::int64_t{days} * 86400 + std::int64_t{minute_et} * 60;
}

feed::ChainRequest window(DayNumber first, DayNumber last) {
  return {.option_root = "SPXW",
          .underlying = feed::underlying::Index{"SPX"},
          .start = first,
          .end = last,
          .interval_minutes = 1,
          .max_dte = 0,
          .session_start_minute = 570,
          .session_end_minute = 960,
          .rate = 0.05,
          .dividend_yield = 0};
}

std::string wire(const AppError& error) { return platform::json::to_text(to_wire(error)); }

// What the page gets for a load_chain of first..last from Databento: the answer, and the
// messages on its progress channel.
std::pair<IpcAnswer, std::vector<std::string>> load_chain(testing_support::TestHost& host,
                                                          DayNumber first, DayNumber last) {
  const std::uint64_t channel = host.page()->open_channel();
  auto call = host.send("load_chain",
                        R"({"source":{"vendor":"databento"},"request":)" +
                            platform::json::to_text(window(first, last)) + R"(,"onProgress":)" +
                            testing_support::TestPage::channel_argument(channel) + "}");
  auto answer = call->wait();
  return std::pair(answer ? *answer : IpcAnswer{false, "\"no answer\""},
                   host.page()->messages(channel));
}

class DatabentoLoad : public ::testing::Test {
 protected:
  // March 7 and 8: each a call and a put of 4500 expiring that day, quoted at bars 09:30 to
  // 09:32 (each record stamped at the end of its minute, the bar of that time) and quiet for
  // the rest of the session, where their quotes stand. The API holds March 8 only up to
  // 09:32, and names that time when a range reaches past it.
  void SetUp() override {
    ASSERT_TRUE(platform::credentials::remove(settings::kDatabentoKeyEntry));
    const char* symbols[][2] = {{"SPXW  240307C04500000", "SPXW  240307P04500000"},
                                {"SPXW  240308C04500000", "SPXW  240308P04500000"}};
    for (int d = 0; d < 2; ++d) {
      const std::uint32_t call = 10 * d + 11, put = 10 * d + 12;
      api_.add("definition", at(d, 0) + 30, definition_line(call, symbols[d][0], at(d, 0)));
      api_.add("definition", at(d, 0) + 30, definition_line(put, symbols[d][1], at(d, 0)));
      for (int minute = 570; minute <= 572; ++minute) {
        api_.add("cbbo-1m", at(d, minute), quote_line(call, at(d, minute), 10, 11));
        api_.add("cbbo-1m", at(d, minute), quote_line(put, at(d, minute), 4, 5));
      }
    }
    api_.set_available_until(at(1, 572));
  }

  void save_settings(const std::string& text) {
    std::ofstream(state_.settings->path(), std::ios::binary) << text;
  }

  VendorAddresses addresses() const {
    return {
        .databento = {.base_url = api_.base_url(), .sleeper = [](std::chrono::milliseconds) {}}};
  }

  std::expected<LoadedWindow, AppError> load(const feed::ChainRequest& request) {
    return load_window(
        vendor::Databento{}, request, state_, [](const LoadProgress&) {}, addresses());
  }

  bool stored(const char* name) const {
    return std::filesystem::exists(dir_.path() / "chains" / "SPXW" / "1m" / name);
  }

  FakeDatabento api_{kKey};
  testing_support::TempDir dir_;
  AppState state_{dir_.path()};
};

TEST_F(DatabentoLoad, TheSavedKeyPullsWholeDaysAndAClampedDayIsPulledAgain) {
  save_settings(R"({"databento_key":"db-test-key","databento_serves_opra":false})");
  auto loaded = load(window(kMar7, kMar7 + 1));
  ASSERT_TRUE(loaded) << wire(loaded.error());
  EXPECT_TRUE(api_.problems().empty());  // the key travelled as saved
  EXPECT_EQ(platform::json::to_text(loaded->source),
            R"({"pulled_from":{"vendor":"databento"},"days_cached":0,"days_pulled":2})");
  // March 7 has every bar of its session; March 8 came back cut short before 09:32, its
  // quotes not carried past the cut: not stored, so not read back.
  ASSERT_EQ(loaded->snapshots.size(), 391u);
  for (const auto& bar : loaded->snapshots) EXPECT_EQ(bar.time.date, kMar7);
  EXPECT_EQ(loaded->snapshots.front().quotes.size(), 2u);
  EXPECT_EQ(loaded->snapshots.back().time.minute_et, 960);
  EXPECT_TRUE(stored("20240307.parquet"));
  EXPECT_FALSE(stored("20240308.parquet"));

  auto again = load(window(kMar7, kMar7 + 1));
  ASSERT_TRUE(again) << wire(again.error());
  EXPECT_EQ(platform::json::to_text(again->source),
            R"({"pulled_from":{"vendor":"databento"},"days_cached":1,"days_pulled":1})");
}

// cbbo-1m prints no record for a minute in which a contract's bid and offer stood still.
// A second pair, of 4510, whose call is quiet at 09:31: at that bar the call is marked at
// its quote of 09:30, and parity, which takes the 4510 pair (its call and put are nearest
// each other), still gives the bar its spot.
TEST_F(DatabentoLoad, AContractWithAQuietMinuteIsMarkedAtItsCarriedQuote) {
  save_settings(R"({"databento_key":"db-test-key"})");
  api_.add("definition", at(0, 0) + 30, definition_line(13, "SPXW  240307C04510000", at(0, 0)));
  api_.add("definition", at(0, 0) + 30, definition_line(14, "SPXW  240307P04510000", at(0, 0)));
  for (int minute = 570; minute <= 572; ++minute) {
    if (minute != 571) api_.add("cbbo-1m", at(0, minute), quote_line(13, at(0, minute), 6, 7));
    api_.add("cbbo-1m", at(0, minute), quote_line(14, at(0, minute), 9, 10));
  }
  auto loaded = load(window(kMar7, kMar7));
  ASSERT_TRUE(loaded) << wire(loaded.error());
  EXPECT_TRUE(stored("20240307.parquet"));
  ASSERT_GE(loaded->snapshots.size(), 2u);
  const engine::market::Snapshot& quiet = loaded->snapshots[1];
  ASSERT_EQ(quiet.time, (engine::market::Timestamp{kMar7, 571}));
  EXPECT_EQ(testing_support::chain_text({quiet}, kMar7),
            "571 4506.83 [4500 0P 4/5] [4500 0C 10/11] [4510 0P 9/10] [4510 0C 6/7]\n");
  // Spot = call - put + strike e^(-rate T), T the years to 16:00 of the expiry day.
  const double years = (960.0 - 571) / 1440 / 365;
  EXPECT_DOUBLE_EQ(quiet.spot, 6.5 - 9.5 + 4510 * std::exp(-0.05 * years));
}

// A far wing quoted "no bid × 0.05", its empty bid written as Databento does (the
// undefined price, size 0), from bar 09:31 on: it keeps its bars (the two-sided 4500 pair
// gives them their spot), and a short put holding it is marked at that quote, so the time
// exit at 10:00 closes it there.
TEST_F(DatabentoLoad, AOneSidedWingKeepsItsBarAndALegHoldingItIsMarked) {
  ASSERT_TRUE(platform::credentials::write(settings::kDatabentoKeyEntry, kKey));
  api_.add("definition", at(0, 0) + 30, definition_line(15, "SPXW  240307P04400000", at(0, 0)));
  api_.add("cbbo-1m", at(0, 570), quote_line(15, at(0, 570), 0.05, 0.1));
  api_.add("cbbo-1m", at(0, 571), bidless_quote_line(15, at(0, 571), 0.05));
  testing_support::ScriptedSaveDialog dialog;
  Handler handler(state_, dialog, addresses());
  testing_support::TestHost host([&](platform::ipc::Request& r) { return handler.handle(r); });

  const auto [loaded, progress] = load_chain(host, kMar7, kMar7);
  ASSERT_TRUE(loaded.resolved) << loaded.json;
  EXPECT_TRUE(stored("20240307.parquet"));
  auto summary = platform::json::from_text<ChainSummary>(loaded.json);
  ASSERT_TRUE(summary) << loaded.json;
  EXPECT_EQ(summary->bars, 391u);
  EXPECT_EQ(summary->quotes, 3 * 391u);  // the wing in every bar

  engine::types::StrategySpec wing;
  wing.name = "short wing";
  wing.underlying = "SPX";
  wing.legs.push_back({.option_type = engine::types::OptionType::Put,
                       .side = engine::types::Side::Short,
                       .quantity = 1,
                       .strike = engine::types::strike::Absolute{4400},
                       .dte_override = std::nullopt});
  wing.entry = {.dte = 0,
                .time_et = "09:30",
                .frequency = engine::types::frequency::Daily{},
                .max_concurrent = 1};
  wing.exit.time_et = "10:00";
  wing.sizing = engine::types::sizing::Contracts{1};
  const IpcAnswer ran =
      host.call("run_loaded_backtest", R"({"spec":)" + platform::json::to_text(wing) + "}");
  ASSERT_TRUE(ran.resolved) << ran.json;
  auto result = platform::json::from_text<engine::sim::BacktestResult>(ran.json);
  ASSERT_TRUE(result) << ran.json;
  ASSERT_EQ(result->trades.size(), 1u) << ran.json;
  const engine::sim::Trade& trade = result->trades.front();
  EXPECT_EQ(trade.reason, engine::sim::ExitReason::TimeOfDay);
  EXPECT_EQ(trade.exit_time, (engine::market::Timestamp{kMar7, 600}));
  ASSERT_EQ(trade.legs.size(), 1u);
  // Sold at 0.05 × 0.10 less half its half-spread; bought back at 0 × 0.05 plus as much.
  EXPECT_DOUBLE_EQ(trade.legs[0].entry_price, 0.0625);
  EXPECT_DOUBLE_EQ(trade.legs[0].exit_price, 0.0375);
}

// The API has published March 8 only up to 05:00 Eastern, before its session, and March
// 9 is a day still to come: it refuses March 8's quotes and March 9's definitions as
// starting after its available end. The window loads the day before them; the two days
// are cut short, so neither is stored, and the next load pulls them again.
TEST_F(DatabentoLoad, AWindowReachingPastThePublishedEndLoadsTheDaysBeforeIt) {
  save_settings(R"({"databento_key":"db-test-key"})");
  api_.set_available_until(at(1, 300));
  auto loaded = load(window(kMar7, kMar7 + 2));
  ASSERT_TRUE(loaded) << wire(loaded.error());
  EXPECT_EQ(platform::json::to_text(loaded->source),
            R"({"pulled_from":{"vendor":"databento"},"days_cached":0,"days_pulled":3})");
  ASSERT_EQ(loaded->snapshots.size(), 391u);
  for (const auto& bar : loaded->snapshots) EXPECT_EQ(bar.time.date, kMar7);
  EXPECT_TRUE(stored("20240307.parquet"));
  EXPECT_FALSE(stored("20240308.parquet"));
  EXPECT_FALSE(stored("20240309.parquet"));
  std::string asked;
  for (const auto& q : api_.queries()) asked += q.schema + " " + q.start_text + "\n";
  EXPECT_EQ(asked,
            "definition 2024-03-07T05:00:00Z\n"
            "cbbo-1m 2024-03-07T14:30:00Z\n"
            "definition 2024-03-08T05:00:00Z\n"  // refused past 10:00 UTC, then clamped
            "definition 2024-03-08T05:00:00Z\n"
            "cbbo-1m 2024-03-08T14:30:00Z\n"       // refused: starts after the end
            "definition 2024-03-09T05:00:00Z\n");  // refused: starts after the end
  EXPECT_TRUE(api_.problems().empty());

  auto again = load(window(kMar7, kMar7 + 2));
  ASSERT_TRUE(again) << wire(again.error());
  EXPECT_EQ(platform::json::to_text(again->source),
            R"({"pulled_from":{"vendor":"databento"},"days_cached":1,"days_pulled":2})");
}

// The API's current refusals carry an object detail; one whose message says the range
// has no data makes an empty day, and the load goes on to the next.
TEST_F(DatabentoLoad, AnObjectNoDataDetailIsAnEmptyDayAndTheLoadGoesOn) {
  save_settings(R"({"databento_key":"db-test-key"})");
  api_.set_available_until(at(2, 0));  // March 8 whole
  api_.enqueue(testing_support::fake_databento::object_refusal(
      422, "data_no_data", "No data found for the request (SPXW.OPT, definition).",
      R"({"dataset":"OPRA.PILLAR","schema":"definition"})"));
  auto loaded = load(window(kMar7, kMar7 + 1));
  ASSERT_TRUE(loaded) << wire(loaded.error());
  EXPECT_EQ(platform::json::to_text(loaded->source),
            R"({"pulled_from":{"vendor":"databento"},"days_cached":0,"days_pulled":2})");
  ASSERT_EQ(loaded->snapshots.size(), 391u);
  for (const auto& bar : loaded->snapshots) EXPECT_EQ(bar.time.date, kMar7 + 1);
  EXPECT_TRUE(stored("20240307.parquet"));  // empty, and so present
  EXPECT_TRUE(stored("20240308.parquet"));
  const auto queries = api_.queries();
  ASSERT_EQ(queries.size(), 3u);  // March 7's definitions only, then March 8 whole
  EXPECT_EQ(queries[0].schema, "definition");
}

TEST_F(DatabentoLoad, WithoutAKeyOnlyACachedWindowLoads) {
  save_settings(R"({"databento_key":"db-test-key"})");
  ASSERT_TRUE(load(window(kMar7, kMar7 + 1)));
  std::filesystem::remove(state_.settings->path());
  const std::size_t queries = api_.queries().size();

  auto cached = load(window(kMar7, kMar7));
  ASSERT_TRUE(cached) << wire(cached.error());
  EXPECT_EQ(platform::json::to_text(cached->source),
            R"({"pulled_from":null,"days_cached":1,"days_pulled":0})");
  EXPECT_EQ(cached->snapshots.size(), 391u);

  const std::pair<DayNumber, const char*> cases[] = {
      {kMar7 + 1, "1 day"},
      {kMar7 + 3, "3 days"},
  };
  for (const auto& [last, days] : cases) {
    auto refused = load(window(kMar7, last));
    ASSERT_FALSE(refused);
    EXPECT_EQ(wire(refused.error()),
              std::string(R"({"detail":{"detail":"no Databento API key is saved on this )"
                          R"(machine, and )") +
                  days +
                  R"( of this window are not in the cache","error":"request"},)"
                  R"("error":"databento"})");
  }
  EXPECT_EQ(api_.queries().size(), queries);
}

// The page's way in: the key saved in the credential store alone (no settings file), the
// load answered on the handler's pool with its progress on the channel, then read back as
// the loaded chain; a key the API refuses fails the next load and keeps that chain.
TEST_F(DatabentoLoad, ThroughTheHandlerTheStoredKeyLoadsTheChain) {
  ASSERT_TRUE(platform::credentials::write(settings::kDatabentoKeyEntry, kKey));
  testing_support::ScriptedSaveDialog dialog;
  Handler handler(state_, dialog, addresses());
  testing_support::TestHost host([&](platform::ipc::Request& r) { return handler.handle(r); });

  const auto [loaded, progress] = load_chain(host, kMar7, kMar7);
  ASSERT_TRUE(loaded.resolved) << loaded.json;
  EXPECT_TRUE(api_.problems().empty());  // the stored key travelled
  auto summary = platform::json::from_text<ChainSummary>(loaded.json);
  ASSERT_TRUE(summary) << loaded.json;
  EXPECT_EQ(summary->bars, 391u);
  EXPECT_EQ(summary->quotes, 782u);
  EXPECT_EQ(summary->expiries, 1u);
  EXPECT_EQ(platform::json::to_text(summary->source),
            R"({"pulled_from":{"vendor":"databento"},"days_cached":0,"days_pulled":1})");
  ASSERT_EQ(progress.size(), 3u);  // before the batch, after its one day, before the read
  EXPECT_EQ(progress[1], R"({"days_done":1,"days_total":1,"date":)" + std::to_string(kMar7) +
                             R"(,"reading":null,"released_chain":false})");
  EXPECT_EQ(progress[2], R"({"days_done":1,"days_total":1,"date":)" + std::to_string(kMar7) +
                             R"(,"reading":1,"released_chain":false})");
  EXPECT_EQ(host.call("loaded_chain"), loaded);

  ASSERT_TRUE(platform::credentials::write(settings::kDatabentoKeyEntry, "db-other-key"));
  const auto [refused, _] = load_chain(host, kMar7, kMar7 + 1);
  EXPECT_FALSE(refused.resolved);
  EXPECT_NE(refused.json.find(R"("error":"databento")"), std::string::npos) << refused.json;
  EXPECT_EQ(refused.json.find("db-other-key"), std::string::npos) << refused.json;
  EXPECT_EQ(host.call("loaded_chain"), loaded);
}

}  // namespace
}  // namespace quandrel_lib
