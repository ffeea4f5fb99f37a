// A cache written by the previous day format, met by this program through the handler:
// its days are missing for every load, pulled again through the fake terminal and then the
// window as the vendor gives it, while the usage report still counts them and Clear
// removes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/chain/load_chain_test_support.h"
#include "platform/json/json.h"
#include "store/day/day_file.h"
#include "store/day/write_day.h"
#include "store/store.h"

namespace quandrel_lib {
namespace {

using engine::market::DayNumber;
using testing_support::IpcAnswer;

using test::kCache;
using test::kJan3;
using test::kTheta3;
using test::window;

const store::SeriesKey kSeries{"SPXW", 30};

class OlderCache : public test::HandlerOnTerminal {
 protected:
  // Writes `day` as the previous format's writer did: one bar of two quotes at 16:00,
  // covering the window's need in full, so that only its version makes it missing.
  void write_previous_format(DayNumber day) {
    auto dir = kSeries.dir(dir_.path());
    ASSERT_TRUE(dir);
    std::filesystem::create_directories(*dir);
    engine::market::Snapshot bar{.quotes = {}, .time = {day, 960}, .spot = 4700};
    bar.quotes.push_back({.strike = 4700, .bid = 1, .ask = 1.5, .expiry = day});
    bar.quotes.push_back({.strike = 4710, .bid = 0.5, .ask = 1, .expiry = day});
    const engine::market::Snapshot* bars[] = {&bar};
    const store::day::DayMeta meta{.format_version = 2,
                                   .date = day,
                                   .option_root = "SPXW",
                                   .underlying = "SPX",
                                   .interval_minutes = 30,
                                   .coverage = {day + 2, 570, 960},
                                   .bars = 1,
                                   .quotes = 2,
                                   .price_scale = std::nullopt};
    auto written =
        store::day::write_day(*store::Store(dir_.path()).day_path(kSeries, day), meta, bars);
    ASSERT_TRUE(written) << platform::json::to_text(written.error());
  }

  std::uint32_t format_of(DayNumber day) const {
    auto opened = store::day::open(*store::Store(dir_.path()).day_path(kSeries, day),
                                   store::day::Formats::Earlier);
    return opened && *opened ? (*opened)->meta.format_version : 0;
  }
};

TEST_F(OlderCache, IsPulledAgainAndGivesTheWindowFetchedWhole) {
  const std::string request = window(kJan3, kJan3 + 1);
  // The window as the vendor gives it, into an empty cache; then the same days as the
  // previous format left them.
  const IpcAnswer fetched = load(kTheta3, request);
  ASSERT_TRUE(fetched.resolved) << fetched.json;
  std::filesystem::remove_all(dir_.path() / "chains");
  write_previous_format(kJan3);
  write_previous_format(kJan3 + 1);

  // Counted by the usage report, missing for every load.
  const IpcAnswer usage = call("cache_usage");
  EXPECT_TRUE(usage.json.starts_with(
      R"([{"key":{"option_root":"SPXW","interval_minutes":30},"underlying":"SPX","days":2,)"
      R"("trading_days":2,"bars":2,"quotes":4,"first":)" +
      std::to_string(kJan3) + R"(,"last":)" + std::to_string(kJan3 + 1) + R"(,"bytes":)"))
      << usage.json;
  EXPECT_EQ(load(kCache, request), (IpcAnswer{false, R"({"error":"no_source"})"}));
  EXPECT_EQ(format_of(kJan3), 2u);  // not taken for damage

  // Pulled again: the window is the one fetched, and its days are of this format.
  const std::size_t asked = terminal_.targets().size();
  const IpcAnswer pulled = load(kTheta3, request);
  ASSERT_TRUE(pulled.resolved) << pulled.json;
  EXPECT_GT(terminal_.targets().size(), asked);
  auto pulled_summary = platform::json::from_text<ChainSummary>(pulled.json);
  auto fetched_summary = platform::json::from_text<ChainSummary>(fetched.json);
  ASSERT_TRUE(pulled_summary && fetched_summary);
  EXPECT_EQ(*pulled_summary, *fetched_summary);
  EXPECT_EQ(platform::json::to_text(pulled_summary->source),
            R"({"pulled_from":{"vendor":"theta","version":"v3"},"days_cached":0,"days_pulled":2})");
  EXPECT_EQ(format_of(kJan3), store::day::kFormatVersion);
  EXPECT_EQ(format_of(kJan3 + 1), store::day::kFormatVersion);
  const IpcAnswer cached = load(kCache, request);
  ASSERT_TRUE(cached.resolved) << cached.json;
  auto cached_summary = platform::json::from_text<ChainSummary>(cached.json);
  ASSERT_TRUE(cached_summary);
  cached_summary->source = fetched_summary->source;
  EXPECT_EQ(*cached_summary, *fetched_summary);
}

TEST_F(OlderCache, GoesWithClear) {
  write_previous_format(kJan3);
  EXPECT_NE(call("cache_usage").json.find(R"("days":1,)"), std::string::npos);
  const IpcAnswer cleared =
      call("clear_cached_series", R"({"key":{"option_root":"SPXW","interval_minutes":30}})");
  EXPECT_EQ(cleared, (IpcAnswer{true, "[]"}));
  EXPECT_FALSE(std::filesystem::exists(*kSeries.dir(dir_.path())));
}

}  // namespace
}  // namespace quandrel_lib
