/*
 * Tests synth_chain. It checks the default chain's days, bars, expiries and quote count, and the
 * quote order and prices against bs_price. It also checks the seeded walk's first values and
 * bit-for-bit reproducibility. Edge settings are covered as well: a negative or zero strike step,
 * zero volatility, a weekend start, odd bar widths, no expiries, oversized requests and the end of
 * the day range. Small helpers pull days, minutes and expiries out of a chain in the order they
 * first appear.
 */
#include "engine/synth/synth_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/market/calendar.h"
#include "engine/math/black_scholes.h"

namespace engine::synth {
namespace {

using market::DayNumber;
using market::Snapshot;
using types::OptionType;

// On failure this records a test failure and returns an empty chain, so the checks that follow
// fail instead of crashing.
std::vector<Snapshot> chain_of(const SynthConfig& settings) {
  auto chain = synth_chain(settings);
  EXPECT_TRUE(chain.has_value());
  return chain ? std::move(*chain) : std::vector<Snapshot>{};
}

// A date is added whenever it differs from the last one kept, which relies on the chain being in
// time order.
std::vector<DayNumber> days_of(const std::vector<Snapshot>& chain) {
  std::vector<DayNumber> days;
  for (const Snapshot& s : chain)
    if (days.empty() || days.back() != s.time.date) days.push_back(s.time.date);
  return days;
}

std::vector<int> minutes_of_day(const std::vector<Snapshot>& chain, DayNumber day) {
  std::vector<int> minutes;
  for (const Snapshot& s : chain)
    if (s.time.date == day) minutes.push_back(s.time.minute_et);
  return minutes;
}

// Expiries in the order they first appear, which is their listing order, since quotes are grouped
// by expiry.
std::vector<DayNumber> expiries_of(const Snapshot& s) {
  std::vector<DayNumber> expiries;
  for (const market::Quote& q : s.quotes)
    if (std::find(expiries.begin(), expiries.end(), q.expiry) == expiries.end())
      expiries.push_back(q.expiry);
  return expiries;
}

// Compares representations rather than values, so it tells 0.0 from -0.0 and matches NaN with
// identical bits, which == cannot do.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SynthChain, DefaultDaysBarsAndExpiries) {
  const auto chain = chain_of(SynthConfig{});
  // 1580 = 20 days x 79 bars, where (960 - 570) / 5 + 1 = 79.
  ASSERT_EQ(chain.size(), 1580u);
  std::vector<DayNumber> weekdays;
  for (DayNumber d = market::days_from_civil(2024, 10, 4);
       d <= market::days_from_civil(2024, 10, 31); ++d)
    if (market::is_weekday(d)) weekdays.push_back(d);
  const auto days = days_of(chain);
  EXPECT_EQ(days, weekdays);
  ASSERT_EQ(days.size(), 20u);

  std::vector<int> bars;
  for (int m = 570; m <= 960; m += 5) bars.push_back(m);
  for (const DayNumber d : days) EXPECT_EQ(minutes_of_day(chain, d), bars) << d;

  EXPECT_EQ(chain.front().time, (market::Timestamp{20000, 570}));
  EXPECT_EQ(chain.front().spot, 5000);
  EXPECT_EQ(expiries_of(chain.front()), (std::vector<DayNumber>{days[0], days[1], days[2]}));
  // 246 = 3 expiries x 41 strikes x 2 rights.
  EXPECT_EQ(chain.front().quotes.size(), 246u);
  // Expiries stop at the chain's end. The last bar lists only the final day, and chain[size - 80],
  // the last bar of day 18, lists days 18 and 19.
  EXPECT_EQ(expiries_of(chain.back()), (std::vector<DayNumber>{days[19]}));
  EXPECT_EQ(expiries_of(chain[chain.size() - 80]), (std::vector<DayNumber>{days[18], days[19]}));
  for (const Snapshot& s : chain) {
    EXPECT_EQ(s.rate, 0.04);
    EXPECT_EQ(s.dividend_yield, 0);
  }
}

// The first bar's quotes: strikes 4500 to 5500 ascending within each expiry, call before
// put, every price bs_price to 16:00 of the expiry widened by the spread.
TEST(SynthChain, QuoteOrderAndPrices) {
  const SynthConfig settings;
  const Snapshot first = chain_of(settings).front();
  std::size_t i = 0;
  for (const DayNumber expiry : expiries_of(first)) {
    const double years = market::years_to_expiry(first.time.date, 570, expiry);
    for (int l = -20; l <= 20; ++l) {
      for (const OptionType right : {OptionType::Call, OptionType::Put}) {
        ASSERT_LT(i, first.quotes.size());
        const market::Quote& q = first.quotes[i++];
        const double strike = 5000 + 25.0 * l;
        const double price = math::bs_price(right, 5000, strike, years, 0.18, 0.04, 0);
        // The default spread is 4% of price, so the half spread is 2% of the price, but never less
        // than 0.05.
        const double half = std::max(price * 0.04 * 0.5, 0.05);
        EXPECT_EQ(q.right, right);
        EXPECT_EQ(q.expiry, expiry);
        EXPECT_EQ(q.strike, strike);
        // Bit equality means the chain's bs_call_put figures must match bs_price to the last bit.
        EXPECT_TRUE(same_bits(q.bid, std::max(price - half, 0.0))) << i;
        EXPECT_TRUE(same_bits(q.ask, price + half)) << i;
      }
    }
  }
  // Every quote has been matched and none is left over.
  EXPECT_EQ(i, first.quotes.size());
}

// The walk's first moves with seed 42: one draw after each bar but the last, one overnight
// draw before the second day (figures computed apart from this code).
TEST(SynthChain, FirstSpotsOfTheDefaultWalk) {
  // chain[78] is the first day's last bar and chain[79] is the second day's first bar, after the
  // overnight move. EXPECT_DOUBLE_EQ allows a few units in the last place.
  const auto chain = chain_of(SynthConfig{});
  EXPECT_DOUBLE_EQ(chain[1].spot, 5000.402260090657);
  EXPECT_DOUBLE_EQ(chain[2].spot, 4998.161169106204);
  EXPECT_DOUBLE_EQ(chain[78].spot, 4996.2688968983075);
  EXPECT_DOUBLE_EQ(chain[79].spot, 5032.518547510669);
}

// Compares time, spot and every quote field bit for bit, stopping at the first difference.
void expect_same_chain(const std::vector<Snapshot>& a, const std::vector<Snapshot>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].time, b[i].time);
    ASSERT_TRUE(same_bits(a[i].spot, b[i].spot));
    ASSERT_EQ(a[i].quotes.size(), b[i].quotes.size());
    // Field by field: a Quote's padding bytes are not part of its value.
    for (std::size_t j = 0; j < a[i].quotes.size(); ++j) {
      const market::Quote& x = a[i].quotes[j];
      const market::Quote& y = b[i].quotes[j];
      ASSERT_TRUE(same_bits(x.strike, y.strike) && same_bits(x.bid, y.bid) &&
                  same_bits(x.ask, y.ask) && x.expiry == y.expiry && x.right == y.right)
          << "snapshot " << i << " quote " << j;
    }
  }
}

TEST(SynthChain, SameSettingsSameChainBitForBit) {
  expect_same_chain(chain_of(SynthConfig{}), chain_of(SynthConfig{}));
}

// Strikes ascend whatever the step's sign, so the quote order (which decides the
// simulator's ties, the earlier quote winning) is that of the step's magnitude.
TEST(SynthChain, NegativeStrikeStepGivesTheChainOfItsMagnitude) {
  // The default step is 25, so -25 must give the same chain.
  SynthConfig negative;
  negative.strike_step = -25;
  expect_same_chain(chain_of(negative), chain_of(SynthConfig{}));
}

TEST(SynthChain, SeedMovesEverySpotButTheFirst) {
  SynthConfig other;
  other.seed = 43;
  const auto a = chain_of(SynthConfig{});
  const auto b = chain_of(other);
  ASSERT_EQ(a.size(), b.size());
  // The first spot is the starting spot before any draw, so only it is unaffected by the seed.
  EXPECT_EQ(a[0].spot, b[0].spot);
  for (std::size_t i = 1; i < a.size(); ++i) EXPECT_NE(a[i].spot, b[i].spot) << i;
}

TEST(SynthChain, NoVolatilityKeepsTheSpot) {
  SynthConfig settings;
  // With zero volatility every move is exp(0) = 1, so the spot stays at its start of 5000.
  settings.annual_vol = 0;
  for (const Snapshot& s : chain_of(settings)) ASSERT_EQ(s.spot, 5000);
}

TEST(SynthChain, DaysStartOnAWeekday) {
  SynthConfig settings;
  settings.start_date = market::days_from_civil(2024, 10, 5);  // Saturday
  // A Saturday start with 2 sessions gives the following Monday and Tuesday, and 0 sessions gives
  // no snapshots at all.
  settings.sessions = 2;
  EXPECT_EQ(days_of(chain_of(settings)),
            (std::vector<DayNumber>{market::days_from_civil(2024, 10, 7),
                                    market::days_from_civil(2024, 10, 8)}));
  settings.sessions = 0;
  EXPECT_TRUE(chain_of(settings).empty());
}

TEST(SynthChain, BarMinutes) {
  struct Case {
    std::uint16_t bar_minutes;
    std::size_t bars;
    int second, second_last;
  };
  // Bars are ceil(390 / step) + 1. Step 7 gives 56 + 1 = 57, with the second bar at 577 and the
  // second-last at 570 + 55 x 7 = 955. Step 0 is treated as 1, giving 391 bars. Steps of 390 or
  // more give only 570 and 960, because the bar after 570 is clamped to 960.
  const Case cases[] = {{7, 57, 577, 955},
                        {0, 391, 571, 959},
                        {1, 391, 571, 959},
                        {390, 2, 960, 570},
                        {1000, 2, 960, 570}};
  for (const Case& c : cases) {
    SynthConfig settings;
    settings.sessions = 1;
    settings.bar_minutes = c.bar_minutes;
    const auto minutes = minutes_of_day(chain_of(settings), settings.start_date);
    ASSERT_EQ(minutes.size(), c.bars) << c.bar_minutes;
    EXPECT_EQ(minutes.front(), 570);
    EXPECT_EQ(minutes[1], c.second);
    EXPECT_EQ(minutes[minutes.size() - 2], c.second_last);
    EXPECT_EQ(minutes.back(), 960);
  }
}

// At 16:00 of the expiry day no time is left: intrinsic value either side of the half
// spread, and out of the money a bid of 0 under an ask of the minimum half spread.
TEST(SynthChain, SameDayExpiryAtTheCloseIsIntrinsic) {
  SynthConfig settings;
  // One session and zero volatility leave only the same-day expiry. By the 16:00 bar no time is
  // left and the spot is still 5000.
  settings.sessions = 1;
  settings.annual_vol = 0;
  const Snapshot last = chain_of(settings).back();
  ASSERT_EQ(last.time.minute_et, 960);
  for (const market::Quote& q : last.quotes) {
    const double intrinsic = q.right == OptionType::Call ? std::max(5000 - q.strike, 0.0)
                                                         : std::max(q.strike - 5000, 0.0);
    // Half of the 4% spread is 2% of the price, with a floor of 0.05.
    const double half = std::max(intrinsic * 0.02, 0.05);
    EXPECT_EQ(q.bid, std::max(intrinsic - half, 0.0));
    EXPECT_EQ(q.ask, intrinsic + half);
    if (intrinsic == 0) {
      EXPECT_EQ(q.bid, 0);
      EXPECT_EQ(q.ask, 0.05);
    }
  }
}

TEST(SynthChain, StrikeGrid) {
  const auto strikes_at_open = [](const SynthConfig& settings) {
    std::vector<double> strikes;
    const Snapshot first = chain_of(settings).front();
    for (const market::Quote& q : first.quotes)
      if (q.expiry == first.time.date && q.right == OptionType::Call) strikes.push_back(q.strike);
    return strikes;
  };
  SynthConfig settings;
  settings.sessions = 1;
  settings.strikes_each_side = 2;
  // Spot 5012.5 with step 25 is centred at 5025, with 2 strikes either side.
  settings.start_spot = 5012.5;  // 200.5 steps rounds away from zero, to 5025
  EXPECT_EQ(strikes_at_open(settings), (std::vector<double>{4975, 5000, 5025, 5050, 5075}));
  // Spot 40 with step 10 and 6 strikes either side spans -20..100. Only the positive strikes,
  // 10..100, are kept.
  settings.start_spot = 40;  // only strikes above 0 are kept
  settings.strike_step = 10;
  settings.strikes_each_side = 6;
  EXPECT_EQ(strikes_at_open(settings),
            (std::vector<double>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  settings.strike_step = -10;  // ascending as well
  EXPECT_EQ(strikes_at_open(settings),
            (std::vector<double>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

TEST(SynthChain, NoStrikesOrNoExpiriesGiveSnapshotsWithoutQuotes) {
  SynthConfig no_step;
  // A step of 0 makes the centre not a number, so no strike is listed. Zero expiries ahead lists
  // no expiry. Either way the bars are still built.
  no_step.strike_step = 0;
  SynthConfig no_expiries;
  no_expiries.expiries_ahead = 0;
  for (const SynthConfig& settings : {no_step, no_expiries}) {
    const auto chain = chain_of(settings);
    EXPECT_EQ(chain.size(), 1580u);
    for (const Snapshot& s : chain) EXPECT_TRUE(s.quotes.empty());
  }
}

// Each request runs into the byte budget: the day count from the snapshot limit, the strike count
// from the per-bar quote room, or 200000 days of 391 bars from the snapshot limit alone.
TEST(SynthChain, HugeRequestsAreRefusedNotBuilt) {
  SynthConfig many_sessions;
  many_sessions.sessions = std::numeric_limits<std::uint64_t>::max();
  SynthConfig many_strikes;
  many_strikes.strikes_each_side = std::numeric_limits<std::uint64_t>::max();
  SynthConfig many_bars;
  many_bars.sessions = 200000;
  many_bars.bar_minutes = 1;
  many_bars.expiries_ahead = 0;
  for (const SynthConfig& settings : {many_sessions, many_strikes, many_bars}) {
    const auto chain = synth_chain(settings);
    ASSERT_FALSE(chain.has_value());
    EXPECT_EQ(chain.error(), SynthError::TooLarge);
  }
}

// Days stop at the last 32-bit day number instead of wrapping into negative ones.
TEST(SynthChain, DaysStopAtTheEndOfTheDayRange) {
  constexpr DayNumber kLast = std::numeric_limits<DayNumber>::max();
  SynthConfig settings;
  // The start is 9 days before the last day number, with unlimited sessions and expiries, so the
  // days must end at kLast and include only the weekdays among those 10.
  settings.start_date = kLast - 9;
  settings.sessions = std::numeric_limits<std::uint64_t>::max();
  settings.expiries_ahead = std::numeric_limits<std::uint64_t>::max();
  const auto days = days_of(chain_of(settings));
  std::vector<DayNumber> expected;
  for (std::int64_t d = kLast - 9; d <= kLast; ++d)
    if (market::is_weekday(static_cast<DayNumber>(d)))
      expected.push_back(static_cast<DayNumber>(d));
  EXPECT_EQ(days, expected);
}

TEST(SynthChain, HugeExpiriesAheadListsEveryRemainingDay) {
  SynthConfig settings;
  settings.sessions = 4;
  // With unlimited expiries, min(expiries_ahead, n - k) lists every remaining day, so the first
  // bar lists all 4 days.
  settings.expiries_ahead = std::numeric_limits<std::uint64_t>::max();
  const auto chain = chain_of(settings);
  EXPECT_EQ(expiries_of(chain.front()), days_of(chain));
}

}  // namespace
}  // namespace engine::synth
