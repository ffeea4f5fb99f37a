/*
 * Checks the margin of filled option structures against hand-worked numbers and against a
 * brute-force search over expiry prices. The helpers build legs at a fixed spot of 100 and a
 * multiplier of 100. entry_value sums signed quantity × multiplier × entry price, so a structure
 * sold for a net credit comes out negative (the condor's -120). margin_of passes that value to
 * position_margin for the whole structure. The tests also call exposure for one right's uncovered
 * requirement and premium, and short_order for the order in which that right's shorts are listed.
 */
#include "engine/margin/margin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace engine::margin {
namespace {

using sim::FilledLeg;
using types::OptionType;
using types::Side;

constexpr double kSpot = 100;
constexpr double kMultiplier = 100;

// Every leg expires on day 20000, so test legs differ only in right, side, strike, price and
// quantity.
FilledLeg leg(OptionType right, Side side, double strike, double price,
              std::uint32_t quantity = 1) {
  return {.strike = strike,
          .entry_price = price,
          .quantity = quantity,
          .expiry = 20000,
          .right = right,
          .side = side};
}
FilledLeg short_put(double k, double p, std::uint32_t q = 1) {
  return leg(OptionType::Put, Side::Short, k, p, q);
}
FilledLeg long_put(double k, double p, std::uint32_t q = 1) {
  return leg(OptionType::Put, Side::Long, k, p, q);
}
FilledLeg short_call(double k, double p, std::uint32_t q = 1) {
  return leg(OptionType::Call, Side::Short, k, p, q);
}
FilledLeg long_call(double k, double p, std::uint32_t q = 1) {
  return leg(OptionType::Call, Side::Long, k, p, q);
}

double entry_value(const std::vector<FilledLeg>& legs) {
  double value = 0;
  for (const FilledLeg& l : legs) value += sim::signed_quantity(l) * kMultiplier * l.entry_price;
  return value;
}

double margin_of(const std::vector<FilledLeg>& legs, MarginModel model) {
  return position_margin(legs, entry_value(legs), model, kSpot, kMultiplier);
}

TEST(Margin, SingleUncoveredShorts) {
  struct Case {
    FilledLeg leg;
    MarginModel model;
    double requirement;
  };
  const Case cases[] = {
      {short_put(95, 1.00), MarginModel::Index, 1100},    // otm 5, base 10, floor 9.5
      {short_put(95, 1.00), MarginModel::Equity, 1600},   // base 15
      {short_put(95, 1.00), MarginModel::Cash, 9400},     // secured by the strike
      {short_call(120, 0.50), MarginModel::Index, 1050},  // base -5, floor 10
      {short_call(120, 0.50), MarginModel::Cash, 9950},   // secured by the spot
      {short_put(50, 0.10), MarginModel::Index, 510},     // floor on the strike: 5
  };
  // A lone short must get the same number from exposure and from position_margin, and the other
  // right must owe nothing.
  for (const Case& c : cases) {
    const std::vector<FilledLeg> legs = {c.leg};
    const Exposure e = exposure(legs, c.leg.right, c.model, kSpot, kMultiplier);
    EXPECT_DOUBLE_EQ(e.requirement, c.requirement);
    // The reported premium is the leg's entry price times the multiplier, e.g. 1.00 × 100 = 100
    // for the 95 put.
    EXPECT_DOUBLE_EQ(e.premium, c.leg.entry_price * kMultiplier);
    EXPECT_DOUBLE_EQ(margin_of(legs, c.model), c.requirement);
    const OptionType other = c.leg.right == OptionType::Call ? OptionType::Put : OptionType::Call;
    EXPECT_EQ(exposure(legs, other, c.model, kSpot, kMultiplier).requirement, 0);
  }
}

TEST(Margin, IronCondorTiesUpWidthLessCredit) {
  const std::vector<FilledLeg> legs = {short_put(95, 1.00), long_put(90, 0.40),
                                       short_call(105, 1.00), long_call(110, 0.40)};
  // -100 + 40 - 100 + 40: both shorts take in 100 and both longs cost 40.
  EXPECT_DOUBLE_EQ(entry_value(legs), -120);
  for (MarginModel model : {MarginModel::Index, MarginModel::Equity, MarginModel::Cash}) {
    EXPECT_EQ(exposure(legs, OptionType::Call, model, kSpot, kMultiplier).requirement, 0);
    EXPECT_EQ(exposure(legs, OptionType::Put, model, kSpot, kMultiplier).requirement, 0);
    // Each side is covered contract for contract, so exposure reports nothing, and the structure
    // ties up the 5-point width × 100 less the 120 credit: 500 - 120 = 380 under every model.
    EXPECT_DOUBLE_EQ(margin_of(legs, model), 380);
  }
}

TEST(Margin, LongOptionTiesUpItsPremium) {
  // A long option owes only what was paid, 2.00 × 100 = 200, whatever the model; an empty
  // structure owes 0.
  EXPECT_DOUBLE_EQ(margin_of({long_call(100, 2.00)}, MarginModel::Index), 200);
  EXPECT_DOUBLE_EQ(margin_of({long_put(100, 2.00)}, MarginModel::Cash), 200);
  EXPECT_EQ(margin_of({}, MarginModel::Index), 0);
}

TEST(Margin, UncoveredContractsFallNearestTheMoney) {
  // Calls ascend: the 100 strike carries the uncovered contract.
  const std::vector<FilledLeg> calls = {short_call(105, 1.0), short_call(100, 3.0),
                                        long_call(110, 0.2)};
  // Only the shorts of the requested right are listed, so the long 110 call is left out and two
  // entries remain.
  const auto call_order = short_order(calls, OptionType::Call);
  ASSERT_EQ(call_order.size(), 2u);
  EXPECT_EQ(call_order[0]->strike, 100);
  const Exposure c = exposure(calls, OptionType::Call, MarginModel::Index, kSpot, kMultiplier);
  // The 100 call is at the money, so 15 points of spot plus its 3.00 premium, times 100, gives
  // 1800; the premium (300) is that one leg's, not the 105 call's.
  EXPECT_DOUBLE_EQ(c.requirement, (3.0 + 15) * 100);
  EXPECT_DOUBLE_EQ(c.premium, 300);

  // Puts descend: the 95 strike carries it.
  const std::vector<FilledLeg> puts = {short_put(90, 0.5), short_put(95, 1.0), long_put(85, 0.2)};
  const auto put_order = short_order(puts, OptionType::Put);
  ASSERT_EQ(put_order.size(), 2u);
  EXPECT_EQ(put_order[0]->strike, 95);
  const Exposure p = exposure(puts, OptionType::Put, MarginModel::Index, kSpot, kMultiplier);
  // The 95 put carries it as in the single-leg case: 10 + 1.00, times 100.
  EXPECT_DOUBLE_EQ(p.requirement, (1.0 + 10) * 100);
}

TEST(Margin, ShortOrderIsStableAndUsesTotalOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<FilledLeg> legs = {short_call(100, 1), short_call(nan, 2), short_call(-0.0, 3),
                                       short_call(0.0, 4), short_call(100, 5), long_call(50, 6)};
  const auto order = short_order(legs, OptionType::Call);
  std::vector<double> prices;
  for (const FilledLeg* l : order) prices.push_back(l->entry_price);
  // Expected: -0.0 (price 3) before 0.0 (4), then the two 100 strikes in input order (1, then 5),
  // then NaN (2) last; the long call never appears.
  EXPECT_EQ(prices, (std::vector<double>{3, 4, 1, 5, 2}));
  const auto reversed = short_order(legs, OptionType::Put);
  // There are no short puts, so the put order is empty.
  EXPECT_TRUE(reversed.empty());
}

TEST(Margin, PartlyCoveredShortPut) {
  // Two short 95 puts against one long 90 put: one uncovered contract. EV -160; the largest
  // loss at a strike is 840 at 90, below the requirement of 1100.
  const std::vector<FilledLeg> legs = {short_put(95, 1.00, 2), long_put(90, 0.40)};
  const Exposure p = exposure(legs, OptionType::Put, MarginModel::Index, kSpot, kMultiplier);
  EXPECT_DOUBLE_EQ(p.requirement, 1100);
  // Only one contract is uncovered, so the premium is one contract's 1.00 × 100.
  EXPECT_DOUBLE_EQ(p.premium, 100);
  EXPECT_DOUBLE_EQ(margin_of(legs, MarginModel::Index), 1100);
  // Under the cash model the requirement (9400) again wins over the loss.
  EXPECT_DOUBLE_EQ(margin_of(legs, MarginModel::Cash), 9400);
}

TEST(Margin, LargerSideTakesOtherSidesPremium) {
  // Short strangle: put side 1100 (premium 100), call side (0.5 + 10) × 100 = 1050
  // (premium 50): the put side wins and adds the call premium.
  const std::vector<FilledLeg> strangle = {short_put(95, 1.00), short_call(120, 0.50)};
  EXPECT_DOUBLE_EQ(margin_of(strangle, MarginModel::Index), 1100 + 50);
  // Equal requirements of 1100: put 80 at 3.00 (floor 8 on the strike), call 120 at 1.00
  // (floor 10 on the spot): the call side's requirement and the put side's premium.
  const std::vector<FilledLeg> tied = {short_put(80, 3.00), short_call(120, 1.00)};
  // Taking the put side on the tie would give 1100 + 100 = 1200, so this case fixes which side
  // wins a tie.
  EXPECT_DOUBLE_EQ(margin_of(tied, MarginModel::Index), 1100 + 300);
}

TEST(Margin, HugeQuantitiesCountWithoutOverflow) {
  // Two short legs of this size together hold 2 × 4294967295 contracts, more than 32 bits can
  // count.
  const std::uint32_t big = 4294967295u;
  const std::vector<FilledLeg> legs = {short_put(95, 1.00, big), short_put(90, 1.00, big),
                                       long_put(80, 0.10, big)};
  const Exposure p = exposure(legs, OptionType::Put, MarginModel::Index, kSpot, kMultiplier);
  // The expected value counts big uncovered contracts at 1100 each, the 95 strike's
  // single-contract requirement.
  EXPECT_DOUBLE_EQ(p.requirement, 1100.0 * big);
}

// A covered structure ties up exactly its largest loss at expiry, wherever the underlying
// ends: checked against a dense price grid on random structures.
TEST(Margin, CoveredStructureMatchesBruteForceMaximumLoss) {
  // A fixed seed draws the same 300 structures on every run.
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> strike_step(10, 30);
  std::uniform_int_distribution<int> quantity(1, 3);
  std::uniform_real_distribution<double> price(0.05, 8.0);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<FilledLeg> legs;
    for (OptionType right : {OptionType::Call, OptionType::Put}) {
      std::uint32_t shorts = 0;
      const int count = static_cast<int>(random() % 3);
      for (int i = 0; i < count; ++i) {
        const std::uint32_t q = quantity(random);
        shorts += q;
        // Strikes are multiples of 5 from 50 to 150.
        legs.push_back(leg(right, Side::Short, 5.0 * strike_step(random), price(random), q));
      }
      // Cover every short, and sometimes more.
      const std::uint32_t longs = shorts + static_cast<std::uint32_t>(random() % 2);
      if (longs > 0)
        legs.push_back(leg(right, Side::Long, 5.0 * strike_step(random), price(random), longs));
    }
    const double ev = entry_value(legs);
    for (MarginModel model : {MarginModel::Index, MarginModel::Equity, MarginModel::Cash}) {
      ASSERT_EQ(exposure(legs, OptionType::Call, model, kSpot, kMultiplier).requirement, 0);
      ASSERT_EQ(exposure(legs, OptionType::Put, model, kSpot, kMultiplier).requirement, 0);
    }
    double worst = 0;
    // The payoff bends only at strikes, which all lie on the 0.25 grid. Above the top strike the
    // call side's slope is longs minus shorts, which is at least 0, so the grid's worst loss is
    // the true worst.
    for (int step = 0; step <= 4000; ++step) {
      const double at = step * 0.25;  // 0 to 1000, every strike on the grid
      double payoff = 0;
      for (const FilledLeg& l : legs) {
        const double intrinsic = l.right == OptionType::Call ? std::max(at - l.strike, 0.0)
                                                             : std::max(l.strike - at, 0.0);
        payoff += sim::signed_quantity(l) * kMultiplier * intrinsic;
      }
      // The loss is entry value minus expiry payoff; starting from 0 keeps the worst at 0 or
      // above.
      worst = std::max(worst, ev - payoff);
    }
    // With no uncovered requirement on either side, the index margin must equal the largest loss.
    EXPECT_NEAR(margin_of(legs, MarginModel::Index), worst, 1e-9) << "trial " << trial;
  }
}

}  // namespace
}  // namespace engine::margin
