/*
 * Checks assemble() through a text rendering of its chain, so each test compares one string that
 * shows bar order, spot, and every quote's strike, right, bid and ask in sequence. The cases cover
 * grouping and time order, which rows and prices are dropped, which of several prices for one bar
 * wins, and empty inputs.
 */
#include "feed/assemble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace feed::assemble {
namespace {

using engine::market::Snapshot;
using engine::market::Timestamp;
using engine::types::OptionType;

// kBar570 and kBar600 share a day, so their order comes from the minute; kNextDay's smaller minute
// (500) still sorts after both because the date is compared first.
constexpr Timestamp kBar570{20000, 570};
constexpr Timestamp kBar600{20000, 600};
constexpr Timestamp kNextDay{20001, 500};

// Every row gets expiry 20003 so the first test can check that the field passes through unchanged;
// the right defaults to a call.
QuoteRow row(Timestamp t, double strike, double bid, double ask,
             OptionType right = OptionType::Call) {
  return QuoteRow{
      .time = t, .strike = strike, .bid = bid, .ask = ask, .expiry = 20003, .right = right};
}

// "date@minute spot [strike right bid/ask] ..." per snapshot, one a line.
std::string render(const std::vector<Snapshot>& chain) {
  // A snapshot with no quotes would still print its time and spot, though assemble never yields
  // one.
  std::ostringstream out;
  for (const Snapshot& s : chain) {
    out << s.time.date << "@" << s.time.minute_et << " " << s.spot;
    // Quotes print in stored order, so the expected text also checks that rows inside a bar were
    // neither sorted nor deduplicated.
    for (const auto& q : s.quotes) {
      out << " [" << q.strike << (q.right == OptionType::Call ? "C " : "P ") << q.bid << "/"
          << q.ask << "]";
    }
    out << "\n";
  }
  return out.str();
}

TEST(Assemble, GroupsRowsByBarInTimeOrderKeepingRowOrderWithinABar) {
  // Prices are listed out of time order and include the 660 bar, which gets a price but no row.
  const std::vector<UnderlyingPrice> prices = {
      {kNextDay, 4510}, {kBar600, 4502}, {kBar570, 4500}, {{20000, 660}, 4503}};
  // Rows interleave the bars, so grouping and the final sort, not input order, must decide each
  // snapshot's place.
  const std::vector<QuoteRow> rows = {
      row(kNextDay, 4500, 1, 2),
      row(kBar600, 4500, 3, 3.5),
      row(kBar570, 4505, 1, 1.5, OptionType::Put),
      row(kBar600, 4490, 4, 4.5),
      row(kBar570, 4495, 2, 2.5),
      row(kBar570, 4505, 1, 1.5, OptionType::Put),  // the same contract again: kept
  };
  auto chain = assemble(prices, rows, 0.05, 0.013);
  // The bar at 660 has a price but no row: no snapshot.
  EXPECT_EQ(render(chain),
            "20000@570 4500 [4505P 1/1.5] [4495C 2/2.5] [4505P 1/1.5]\n"
            "20000@600 4502 [4500C 3/3.5] [4490C 4/4.5]\n"
            "20001@500 4510 [4500C 1/2]\n");
  for (const Snapshot& s : chain) {
    EXPECT_EQ(s.rate, 0.05);
    EXPECT_EQ(s.dividend_yield, 0.013);
    for (const auto& q : s.quotes) EXPECT_EQ(q.expiry, 20003);
  }
}

TEST(Assemble, DropsRowsWithoutAskOrPriceAndFloorsBids) {
  const std::vector<UnderlyingPrice> prices = {{kBar570, 4500}};
  const std::vector<QuoteRow> rows = {
      row(kBar570, 4500, 0.5, 0),       // no ask
      row(kBar570, 4501, 0.5, -0.1),    // negative ask
      row(kBar600, 4502, 0.5, 1),       // no price at that bar
      row(kBar570, 4503, -0.05, 0.10),  // bid floored at zero
      row(kBar570, 4504, 0, 0.05),
  };
  // Only strikes 4503 and 4504 survive: 4500 and 4501 lack a positive ask, 4502's bar has no
  // price, and 4503's bid of -0.05 prints as 0.
  EXPECT_EQ(render(assemble(prices, rows, 0, 0)), "20000@570 4500 [4503C 0/0.1] [4504C 0/0.05]\n");
}

TEST(Assemble, OnlyPositivePricesCountAndTheLastOneWins) {
  const std::vector<UnderlyingPrice> prices = {
      {kBar570, 4500}, {kBar570, 4501},  // the later positive price is the spot
      {kBar600, 4502}, {kBar600, 0},     // a later 0 leaves the earlier price
      {kNextDay, 0},   {kNextDay, -1},  {kNextDay, std::nan("")},  // never a price
  };
  // One row per bar, so the rendered spot shows which price was kept; kNextDay has a row but no
  // positive price, so it yields no snapshot.
  const std::vector<QuoteRow> rows = {row(kBar570, 1, 1, 2), row(kBar600, 1, 1, 2),
                                      row(kNextDay, 1, 1, 2)};
  EXPECT_EQ(render(assemble(prices, rows, 0, 0)),
            "20000@570 4501 [1C 1/2]\n"
            "20000@600 4502 [1C 1/2]\n");
}

TEST(Assemble, EmptyInputsGiveAnEmptyChain) {
  EXPECT_TRUE(assemble({}, {}, 0, 0).empty());
  const std::vector<QuoteRow> rows = {row(kBar570, 1, 1, 2)};
  // A row alone, or a price alone, makes no snapshot; both must meet on one bar.
  EXPECT_TRUE(assemble({}, rows, 0, 0).empty());
  const std::vector<UnderlyingPrice> prices = {{kBar570, 4500}};
  EXPECT_TRUE(assemble(prices, {}, 0, 0).empty());
}

}  // namespace
}  // namespace feed::assemble
