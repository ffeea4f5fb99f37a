/*
 * Checks how open_position picks each leg's expiry and strike, prices its fills and sizes the
 * position. Also checks how leg_alive and closing_prices decide whether a leg is marked at its
 * quote or at intrinsic value, and how into_trade turns a position and a Closing into a Trade. The
 * local helpers fix every snapshot at day 20000, minute 600, with spot 100 unless one is given.
 * open() always reports another bar of the same day following. Most cases are tables walked in a
 * loop, and each failure streams enough of its case to find it.
 */
#include "engine/sim/position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/sim/sim_test_support.h"

namespace engine::sim {
namespace {

using market::Quote;
using market::Snapshot;
using types::LegSpec;
using types::OptionType;
using types::Side;
using types::StrategySpec;
using types::StrikeSelector;

constexpr OptionType kCall = OptionType::Call;
constexpr OptionType kPut = OptionType::Put;

using test::leg;

// Unlike test::strategy, the DTE has no default here, so every case states its target.
StrategySpec strategy(std::vector<LegSpec> legs, std::uint32_t dte) {
  return test::strategy(std::move(legs), dte);
}

// Day 20000 and minute 600 are the reference that every expiry below is measured from.
Snapshot snapshot(std::vector<Quote> quotes, double spot = 100) {
  return test::snapshot(20000, 600, spot, std::move(quotes));
}

// Opened at a bar followed by another bar of the same day.
std::optional<OpenPosition> open(const StrategySpec& strategy, const Snapshot& snapshot,
                                 const BacktestConfig& config = {}, std::uint32_t contracts = 1) {
  // has_next is true and the next bar's date equals this one's, so the bar is never the day's or
  // the data's last; contracts defaults to one.
  return open_position(strategy, config, snapshot, SnapshotIndex(snapshot), true,
                       snapshot.time.date, contracts);
}

TEST(OpenPosition, ExpiryNearestTheTargetWithinTolerance) {
  struct Case {
    std::uint32_t dte;
    std::vector<market::DayNumber> expiries;  // days from today, in snapshot order
    std::optional<market::DayNumber> chosen;
  };
  // Traced: at DTE 30 the expiries 21 and 37 lie 9 and 7 days off, and only 7 is within the
  // tolerance, so 37 is chosen. At DTE 45 the expiries 34 and 56 both lie 11 days off, both inside
  // the tolerance, and the tie goes to 34, the one met first.
  const Case cases[] = {
      {0, {1, 2}, 1},                // no same-day expiry: tomorrow is within 3
      {0, {-1, 4}, std::nullopt},    // yesterday's expiry is never taken; 4 is too far
      {30, {21, 38}, std::nullopt},  // distances 9 and 8 exceed 7
      {30, {21, 37}, 37},
      {7, {9, 5}, 9},  // equal distance: the first met
      {7, {5, 9}, 5},
      {45, {34, 56}, 34},  // tolerance 11
  };
  for (const Case& c : cases) {
    std::vector<Quote> quotes;
    // Every quote sits at strike 100 with bid 1 and ask 1.2, so only the expiry differs between
    // candidates.
    for (market::DayNumber days : c.expiries) quotes.push_back({100, 1, 1.2, 20000 + days, kPut});
    const auto p = open(strategy({leg(kPut, Side::Short, types::strike::Absolute{100})}, c.dte),
                        snapshot(quotes));
    // Presence is asserted first so the dereference below never meets an empty optional; the DTE
    // labels the failing case.
    ASSERT_EQ(p.has_value(), c.chosen.has_value()) << c.dte;
    if (p) {
      EXPECT_EQ(p->legs[0].expiry, 20000 + *c.chosen) << c.dte;
    }
  }
}

TEST(OpenPosition, OnlyExpiriesAliveAtTheBar) {
  struct Case {
    Settlement settlement;
    market::MinuteOfDay minute;
    market::DayNumber next_date;  // of the following bar; 0: none follows
    std::vector<market::DayNumber> expiries;
    std::optional<market::DayNumber> chosen;
  };
  // Day 20000, DTE 0: today's expiry when it still trades, else the nearest later one.
  const Case cases[] = {
      {Settlement::Pm, 570, 20000, {20000, 20001}, 20000},
      {Settlement::Pm, 570, 20000, {20000}, 20000},
      {Settlement::Pm, 960, 20001, {20000, 20001}, 20001},  // settled at 16:00
      {Settlement::Pm, 960, 20001, {20000}, std::nullopt},
      {Settlement::Pm, 955, 20001, {20000, 20001}, 20001},  // the day's last bar
      {Settlement::Pm, 955, 0, {20000}, std::nullopt},      // the data's last bar
      {Settlement::Am, 570, 20000, {20000, 20001}, 20001},  // settled from the day's start
      {Settlement::Am, 570, 20000, {20000}, std::nullopt},
      {Settlement::Am, 960, 20001, {20000, 20001}, 20001},
      {Settlement::Am, 960, 20001, {20000}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<Quote> quotes;
    for (market::DayNumber expiry : c.expiries) quotes.push_back({100, 1, 1.2, expiry, kPut});
    Snapshot s = snapshot(quotes);
    // minute_et counts minutes from midnight: 570 is 9:30, 955 is 15:55 and 960 is 16:00.
    s.time.minute_et = c.minute;
    BacktestConfig config;
    config.settlement = c.settlement;
    const StrategySpec absolute =
        strategy({leg(kPut, Side::Short, types::strike::Absolute{100})}, 0);
    const StrategySpec delta = strategy({leg(kPut, Side::Short, types::strike::Delta{0.5})}, 0);
    // An absolute and a delta selector must both reach the same expiry, so the aliveness filter is
    // checked on both selection paths.
    for (const StrategySpec* spec : {&absolute, &delta}) {
      // has_next is derived from next_date, so one table column drives both arguments.
      const auto p =
          open_position(*spec, config, s, SnapshotIndex(s), c.next_date != 0, c.next_date, 1);
      const auto what = ::testing::Message() << (c.settlement == Settlement::Am ? "am " : "pm ")
                                             << c.minute << " " << c.expiries.size();
      ASSERT_EQ(p.has_value(), c.chosen.has_value()) << what;
      if (p) {
        EXPECT_EQ(p->legs[0].expiry, *c.chosen) << what;
      }
    }
  }
}

TEST(OpenPosition, StrikeNearestTheTargetEarlierQuoteWinningTies) {
  const Snapshot s = snapshot(
      {
          {4925, 10, 11, 20000, kPut},
          {4875, 8, 9, 20000, kPut},
          {4900, 9, 10, 20000, kCall},  // the other right is no candidate
          {4875, 8, 9, 20001, kPut},    // nor another expiry
      },
      5000);
  // Spot 5000 and an offset of -2% give a target of 4900. The expiry-20000 puts at 4925 and 4875
  // are each 25 away, and the 4925 quote comes first, so it wins.
  const auto offset = open(strategy({leg(kPut, Side::Long, types::strike::OffsetPct{-2})}, 0), s);
  ASSERT_TRUE(offset);
  EXPECT_EQ(offset->legs[0].strike, 4925);
  // 4880 lies 5 from 4875 and 45 from 4925.
  const auto absolute =
      open(strategy({leg(kPut, Side::Long, types::strike::Absolute{4880})}, 0), s);
  ASSERT_TRUE(absolute);
  EXPECT_EQ(absolute->legs[0].strike, 4875);
  // An expiry without quotes of the leg's right: no position.
  EXPECT_FALSE(open(strategy({leg(kCall, Side::Long, types::strike::Absolute{4900})}, 1), s));
}

TEST(OpenPosition, DeltaSelectionIgnoresTheTargetsSign) {
  // A small put wing on a 5000 index, 7 days out.
  std::vector<Quote> quotes;
  for (double k = 4700; k <= 5000; k += 25) {
    // The price grows with the square of the distance from 4700: 0.5 at 4700 and 0.5 + 90000/1500
    // = 60.5 at 5000. Each spread is 4% of the price, centred on it.
    const double price = 0.5 + (k - 4700) * (k - 4700) / 1500;
    quotes.push_back({k, price * 0.98, price * 1.02, 20007, kPut});
  }
  quotes.push_back({4600, 0, 0, 20007, kPut});  // no implied volatility: skipped
  const Snapshot s = snapshot(quotes, 5000);
  const auto plus = open(strategy({leg(kPut, Side::Short, types::strike::Delta{0.16})}, 7), s);
  const auto minus = open(strategy({leg(kPut, Side::Short, types::strike::Delta{-0.16})}, 7), s);
  ASSERT_TRUE(plus);
  ASSERT_TRUE(minus);
  // A +0.16 and a -0.16 target land on one strike, so only the magnitude of the delta target is
  // matched.
  EXPECT_EQ(plus->legs[0].strike, minus->legs[0].strike);
  // Strictly inside the wing, so the choice is neither end of the strike range.
  EXPECT_GT(plus->legs[0].strike, 4700);
  EXPECT_LT(plus->legs[0].strike, 5000);

  // Past 16:00 of the expiry day there is no delta: no position.
  Snapshot late = snapshot({{5000, 1, 2, 20000, kPut}}, 5000);
  late.time.minute_et = 960;
  EXPECT_FALSE(open(strategy({leg(kPut, Side::Short, types::strike::Delta{0.5})}, 0), late));
  // Only quotes without a volatility: no position.
  EXPECT_FALSE(open(strategy({leg(kPut, Side::Short, types::strike::Delta{0.16})}, 7),
                    snapshot({{4600, 0, 0, 20007, kPut}}, 5000)));
}

TEST(OpenPosition, FillsPayTheSlippage) {
  struct Case {
    double bid, ask, slippage, long_fill, short_fill;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With bid 1.00 and ask 1.20, the mid is 1.10 and the half-spread is 0.10. Slippage 0.5 moves
  // each fill half of that against the trader (long 1.15, short 1.05). Slippage 2 is capped at the
  // ask and bid. Slippage -1 and NaN fill at the mid. A crossed quote fills both legs at its mid.
  // A 0 bid with slippage 1 fills the short at 0.
  const Case cases[] = {
      {1.00, 1.20, 0.5, 1.15, 1.05}, {1.00, 1.20, 2, 1.20, 1.00}, {1.00, 1.20, -1, 1.10, 1.10},
      {1.00, 1.20, nan, 1.10, 1.10}, {1.20, 1.00, 1, 1.10, 1.10}, {0, 0.10, 1, 0.10, 0},
  };
  for (const Case& c : cases) {
    BacktestConfig config;
    config.slippage = c.slippage;
    const Snapshot s = snapshot({{100, c.bid, c.ask, 20000, kCall}});
    // A long and a short leg on the same quote show both fill directions from one position.
    const auto p = open(strategy({leg(kCall, Side::Long, types::strike::Absolute{100}),
                                  leg(kCall, Side::Short, types::strike::Absolute{100})},
                                 0),
                        s, config);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->legs[0].entry_price, c.long_fill, 1e-12) << c.slippage;
    EXPECT_NEAR(p->legs[1].entry_price, c.short_fill, 1e-12) << c.slippage;
  }
}

TEST(OpenPosition, ValuesCommissionsAndMargin) {
  BacktestConfig config;
  config.slippage = 0;
  const Snapshot s = snapshot({
      {90, 0.40, 0.40, 20000, kPut},
      {95, 1.00, 1.00, 20000, kPut},
      {105, 1.00, 1.00, 20000, kCall},
      {110, 0.40, 0.40, 20000, kCall},
  });
  const StrategySpec condor = strategy({leg(kPut, Side::Short, types::strike::Absolute{95}),
                                        leg(kPut, Side::Long, types::strike::Absolute{90}),
                                        leg(kCall, Side::Short, types::strike::Absolute{105}),
                                        leg(kCall, Side::Long, types::strike::Absolute{110})},
                                       0);
  const auto one = open(condor, s, config);
  ASSERT_TRUE(one);
  // Each short takes a 1.00 credit and each wing pays 0.40, so entry_value is (-1 + 0.4 - 1 + 0.4)
  // x 100 = -120. The margin of 380 equals one 5-point wing width times 100, less that 120 credit.
  EXPECT_DOUBLE_EQ(one->entry_value, -120);
  EXPECT_DOUBLE_EQ(one->margin, 380);
  // With the default commission, each leg-contract pays 0.65: four legs give 2.60, and at two
  // contracts the eight leg-contracts give 5.20.
  EXPECT_DOUBLE_EQ(one->entry_commissions, 4 * 0.65);
  EXPECT_EQ(one->quote_index, (std::vector<std::size_t>{0, 0, 0, 0}));
  // A freshly opened position has no mark yet, and its entry_time is the opening snapshot's time.
  EXPECT_FALSE(one->last_mark);
  EXPECT_EQ(one->entry_time, s.time);

  const auto two = open(condor, s, config, 2);
  ASSERT_TRUE(two);
  for (const FilledLeg& l : two->legs) EXPECT_EQ(l.quantity, 2u);
  EXPECT_NEAR(two->entry_commissions, 5.20, 1e-12);
}

TEST(OpenPosition, InvalidQuantityOpensNothing) {
  const Snapshot s = snapshot({{100, 1, 1.2, 20000, kCall}});
  // A leg quantity of 100000 times 100000 contracts is 10^10, beyond 32 bits, so nothing opens; a
  // leg quantity of 0 also opens nothing.
  EXPECT_FALSE(open(strategy({leg(kCall, Side::Long, types::strike::Absolute{100}, 100000)}, 0), s,
                    {}, 100000));
  EXPECT_FALSE(open(strategy({leg(kCall, Side::Long, types::strike::Absolute{100}, 0)}, 0), s));
  // 65537 x 65535 = 65536^2 - 1 = 4294967295, the largest 32-bit unsigned value, which still fits.
  const auto largest = open(
      strategy({leg(kCall, Side::Long, types::strike::Absolute{100}, 65537)}, 0), s, {}, 65535);
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->legs[0].quantity, 4294967295u);
}

TEST(ClosingPrices, LegsAliveUntilTheirLastBar) {
  struct Case {
    Settlement settlement;
    market::DayNumber today;
    market::MinuteOfDay minute;
    bool has_next;
    market::DayNumber next_date;
    bool alive;
  };
  // A leg expiring on day 20000.
  const Case cases[] = {
      {Settlement::Pm, 19999, 959, true, 20000, true},
      {Settlement::Pm, 20000, 955, true, 20000, true},   // a later bar of today follows
      {Settlement::Pm, 20000, 955, true, 20001, false},  // the day's last bar
      {Settlement::Pm, 20000, 955, false, 0, false},     // the data's last bar
      {Settlement::Pm, 20000, 960, true, 20000, false},  // 16:00
      {Settlement::Pm, 20001, 600, true, 20001, false},
      {Settlement::Am, 19999, 959, false, 0, true},
      {Settlement::Am, 20000, 570, true, 20000, false},
  };
  for (const Case& c : cases) {
    // leg_alive takes the expiry, the settlement, the bar's day and minute, whether a bar follows
    // and that bar's date. Traced: under PM at 955 on day 20000, the leg is alive only when the
    // next bar is also on 20000. Under AM it is dead from 570 on its expiry day, yet alive the day
    // before even with no following bar.
    EXPECT_EQ(leg_alive(20000, c.settlement, {c.today, c.minute}, c.has_next, c.next_date), c.alive)
        << c.today << " " << c.minute;
  }
}

TEST(ClosingPrices, MarksLiveLegsAtQuotesAndExpiredOnesAtIntrinsic) {
  // Each FilledLeg here is {strike, entry price, quantity, expiry, right, side}.
  const std::vector<FilledLeg> legs = {
      {105, 1.0, 2, 20001, kCall, Side::Short},  // live: marked at its quote
      {95, 1.0, 3, 20000, kPut, Side::Long},     // expires today, last bar: intrinsic at spot
      {110, 1.0, 1, 19999, kCall, Side::Long},   // expired before today: previous-day spot
  };
  // Spot 92 prices the leg expiring today; the 112 passed below is the spot used for legs that
  // expired before today.
  Snapshot s = snapshot({{95, 1, 1.2, 20001, kPut}, {105, 2.0, 2.4, 20001, kCall}}, 92);
  std::vector<std::size_t> index = {0, 0, 0};
  std::vector<double> marks;
  // The arguments are slippage 0.5, earlier spot 112, and a following bar on day 20001, which
  // makes this bar day 20000's last.
  const auto contracts =
      closing_prices(legs, index, Settlement::Pm, 0.5, 112, s, true, 20001, marks);
  ASSERT_TRUE(contracts);
  // 2 is the quantity of the one leg still marked at a quote; the expired legs' 3 and 1 are not
  // counted.
  EXPECT_EQ(*contracts, 2u);
  ASSERT_EQ(marks.size(), 3u);
  // Bid 2.0 and ask 2.4 give a mid of 2.2, plus 0.5 of the 0.2 half-spread, which is 2.3.
  EXPECT_NEAR(marks[0], 2.3, 1e-12);  // a short closes by buying
  EXPECT_EQ(marks[1], 3);             // 95 - 92
  EXPECT_EQ(marks[2], 2);             // 112 - 110
  // The live leg's quote sat at position 1 of the snapshot, and that position is written back into
  // index for the next call; the expired legs keep theirs.
  EXPECT_EQ(index, (std::vector<std::size_t>{1, 0, 0}));

  // A remembered index is used while it matches; within 1e-6 of the strike counts.
  s.quotes = {{105.0000005, 3.0, 3.0, 20001, kCall}, {105, 9, 9, 20001, kCall}};
  index = {0, 0, 0};
  ASSERT_TRUE(closing_prices(legs, index, Settlement::Pm, 0.5, 112, s, true, 20001, marks));
  EXPECT_EQ(marks[0], 3.0);
  index = {1, 0, 0};
  ASSERT_TRUE(closing_prices(legs, index, Settlement::Pm, 0.5, 112, s, true, 20001, marks));
  EXPECT_EQ(marks[0], 9.0);

  // A live leg without a quote: no marks at all.
  s.quotes = {{105.00001, 3.0, 3.0, 20001, kCall}};
  EXPECT_FALSE(closing_prices(legs, index, Settlement::Pm, 0.5, 112, s, true, 20001, marks));
  s.quotes.clear();
  EXPECT_FALSE(closing_prices(legs, index, Settlement::Pm, 0.5, 112, s, true, 20001, marks));
  // Once every leg has expired no quote is needed.
  const std::vector<FilledLeg> expired(legs.begin() + 1, legs.end());
  std::vector<std::size_t> two = {0, 0};
  // Under AM settlement, the legs expiring on 20000 and 19999 are both already expired, so even an
  // empty chain yields marks and a count of 0.
  const auto none = closing_prices(expired, two, Settlement::Am, 0.5, 112, s, true, 20000, marks);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0u);
}

TEST(ClosingPrices, LongLegClosesBySelling) {
  const std::vector<FilledLeg> legs = {{100, 1.0, 1, 20001, kCall, Side::Long}};
  const Snapshot s = snapshot({{100, 0.0, 0.1, 20001, kCall}});
  std::vector<std::size_t> index = {0};
  std::vector<double> marks;
  // Slippage 1 sells at the 0 bid, the worse side for a long.
  ASSERT_TRUE(closing_prices(legs, index, Settlement::Pm, 1, 0, s, true, 20000, marks));
  EXPECT_EQ(marks[0], 0);
}

TEST(IntoTrade, CarriesEntryAndExit) {
  OpenPosition p;
  p.legs = {{95, 1.0, 1, 20000, kPut, Side::Short}, {90, 0.4, 1, 20000, kPut, Side::Long}};
  p.quote_index = {0, 0};
  p.entry_time = {20000, 575};
  p.entry_value = -60;
  p.entry_commissions = 1.3;
  p.margin = 440;
  // The Closing holds exit prices, an optional exit moment, exit value, exit commissions and the
  // reason.
  Closing at_bar{{0.5, 0.1}, std::nullopt, -40, 1.3, ExitReason::TimeOfDay};
  // OpenPosition(p) hands into_trade a copy, leaving p for the second trade, which is built below
  // by moving it.
  const Trade t = OpenPosition(p).into_trade({20000, 945}, at_bar);
  EXPECT_EQ(t.exit_time, (market::Timestamp{20000, 945}));
  EXPECT_EQ(t.exit_second, 0);
  EXPECT_EQ(t.reason, ExitReason::TimeOfDay);
  EXPECT_DOUBLE_EQ(t.commissions, 2.6);
  // Commissions are 1.3 at entry plus 1.3 at exit, so pnl is -40 - (-60) - 2.6 = 17.4.
  EXPECT_DOUBLE_EQ(t.pnl, -40 - -60 - 2.6);
  EXPECT_EQ(t.margin, 440);
  ASSERT_EQ(t.legs.size(), 2u);
  // The exit price 0.1 comes from the Closing's second price.
  EXPECT_EQ(t.legs[1], (TradeLeg{kPut, Side::Long, 1, 90, 20000, 0.4, 0.1}));

  // The ExitMoment replaces the bar time 605 with minute 603, second 20, and only one exit price
  // is given.
  Closing inside{{0.5}, ExitMoment{{20000, 603}, 20}, -60, 0.65, ExitReason::ProfitTarget};
  const Trade u = std::move(p).into_trade({20000, 605}, inside);
  EXPECT_EQ(u.exit_time, (market::Timestamp{20000, 603}));
  EXPECT_EQ(u.exit_second, 20);
  EXPECT_EQ(u.legs.size(), 1u);  // the shorter of legs and exit prices
}

}  // namespace
}  // namespace engine::sim
