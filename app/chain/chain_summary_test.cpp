/*
 * Checks summarise on hand-built snapshots. It covers the counts of bars, quotes and distinct
 * expiries, the first and last timestamps, the last spot, and the JSON member order. It also
 * checks the null moments of an empty window.
 */
#include "app/chain/chain_summary.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/json/json.h"

namespace quandrel_lib {
namespace {

using engine::market::Snapshot;

feed::ChainRequest request(feed::Underlying underlying) {
  return {.option_root = "SPXW", .underlying = std::move(underlying), .start = 19000, .end = 19001};
}

// Each quote gets strike 5000 and one given expiry, in the order given; other quote fields keep
// their defaults.
Snapshot bar(engine::market::DayNumber day, std::uint16_t minute, double spot,
             std::vector<engine::market::DayNumber> expiries) {
  Snapshot snapshot{.quotes = {}, .time = {day, minute}, .spot = spot};
  for (auto expiry : expiries) snapshot.quotes.push_back({.strike = 5000, .expiry = expiry});
  return snapshot;
}

TEST(ChainSummary, CountsBarsQuotesAndDistinctExpiries) {
  // The quotes number 4+0+5+1, which makes 10. Expiries 19000 to 19003 are 4 distinct days, even
  // though the third bar repeats them out of order.
  const std::vector<Snapshot> bars = {
      bar(19000, 570, 4990, {19000, 19000, 19001, 19003}),
      bar(19000, 575, 4995, {}),  // a bar without quotes counts as a bar only
      bar(19001, 570, 5001, {19003, 19001, 19001, 19002, 19003}),
      bar(19001, 960, 5007.25, {19001}),
  };
  const ChainSummary summary =
      summarise(request(feed::underlying::Index{"SPX"}), bars,
                {.pulled_from = Vendor(vendor::ThetaData{thetadata::ApiVersion::V2}),
                 .days_cached = 1,
                 .days_pulled = 1});
  EXPECT_EQ(platform::json::to_text(summary),
            R"({"option_root":"SPXW","underlying":"SPX","bars":4,"quotes":10,"expiries":4,)"
            R"("first":{"date":19000,"minute_et":570},"last":{"date":19001,"minute_et":960},)"
            R"("spot":5007.25,"source":{"pulled_from":{"vendor":"theta","version":"v2"},)"
            R"("days_cached":1,"days_pulled":1}})");
}

TEST(ChainSummary, OneExpiryOnEveryBarCountsOnce) {
  std::vector<Snapshot> bars;
  // Minutes 570 to 960 in steps of 5 give 79 bars; three quotes each make 237 quotes, all one
  // expiry.
  for (std::uint16_t minute = 570; minute <= 960; minute += 5) {
    bars.push_back(bar(19000, minute, 5000, {19002, 19002, 19002}));
  }
  const ChainSummary summary = summarise(request(feed::underlying::Index{"SPX"}), bars, {});
  EXPECT_EQ(summary.bars, bars.size());
  EXPECT_EQ(summary.quotes, 3 * bars.size());
  EXPECT_EQ(summary.expiries, 1u);
}

TEST(ChainSummary, AnEmptyWindowHasNullMomentsAndAStockItsSymbol) {
  // Without snapshots, first, last and spot are written as null, and a Stock underlying gives its
  // symbol.
  const ChainSummary summary = summarise(request(feed::underlying::Stock{"AAPL"}), {}, {});
  EXPECT_EQ(platform::json::to_text(summary),
            R"({"option_root":"SPXW","underlying":"AAPL","bars":0,"quotes":0,"expiries":0,)"
            R"("first":null,"last":null,"spot":null,"source":{"pulled_from":null,)"
            R"("days_cached":0,"days_pulled":0}})");
}

}  // namespace
}  // namespace quandrel_lib
