#include "engine/sim/delta_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "engine/math/implied_vol.h"
#include "engine/sim/delta_test_support.h"

namespace engine::sim {
namespace {

using market::Quote;
using types::OptionType;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DeltaBounds, OnlyWithinTheirPremises) {
  const auto of = [](double spot, double years, double rate, double yield) {
    return DeltaBounds::of(math::ExpiryTerms(spot, years, rate, yield)).has_value();
  };
  EXPECT_TRUE(of(100, 0.1, 0.03, 0.01));
  EXPECT_TRUE(of(100, 1e-12, -0.02, 0));
  EXPECT_TRUE(of(100, 1e4, 0, 0));
  EXPECT_FALSE(of(0, 0.1, 0.03, 0.01));
  EXPECT_FALSE(of(-100, 0.1, 0.03, 0.01));
  EXPECT_FALSE(of(kNan, 0.1, 0.03, 0.01));
  EXPECT_FALSE(of(kInf, 0.1, 0.03, 0.01));
  EXPECT_FALSE(of(100, 0, 0.03, 0.01));
  EXPECT_FALSE(of(100, -1, 0.03, 0.01));
  EXPECT_FALSE(of(100, 1e-13, 0.03, 0.01));
  EXPECT_FALSE(of(100, 2e4, 0.03, 0.01));
  EXPECT_FALSE(of(100, kNan, 0.03, 0.01));
  EXPECT_FALSE(of(100, 0.1, kNan, 0.01));
  EXPECT_FALSE(of(100, 0.1, 0.03, kInf));
  EXPECT_FALSE(of(100, 1, 1e6, 0));  // a rate discount of 0
}

// One chain of one right, its quotes and what the solver answers for each.
struct Chain {
  math::ExpiryTerms terms{100, 0.1, 0, 0};
  OptionType right = OptionType::Call;
  std::vector<Quote> quotes;
  std::vector<std::uint32_t> at;
  std::vector<std::optional<double>> deltas;  // as the simulator solves them

  DeltaBounds::Quotes view() const { return {at, quotes.data()}; }
  double distance(std::size_t i, double target) const {
    return std::fabs(std::fabs(*deltas[i]) - target);
  }
};

Chain random_chain(std::mt19937_64& rng) {
  const test::Smile smile = test::random_smile(rng);
  Chain c;
  c.terms = math::ExpiryTerms(smile.spot, smile.years, smile.rate, smile.yield);
  c.right = rng() % 2 ? OptionType::Call : OptionType::Put;
  for (const double strike : test::random_strikes(smile, 1 + rng() % 40, rng)) {
    Quote q{strike, 0, 0, 20000, c.right};
    test::price_quote(smile, c.right, strike, rng, q);
    c.at.push_back(static_cast<std::uint32_t>(c.quotes.size()));
    c.quotes.push_back(q);
    c.deltas.push_back(math::implied_delta(c.right, (q.bid + q.ask) / 2, c.terms, strike));
  }
  return c;
}

DeltaBounds::Guesses random_guesses(std::mt19937_64& rng) {
  const double values[] = {kNan, -1, 0, 1e-12, 1e-4, 0.01, 0.2, 1, 5, 7, kInf};
  DeltaBounds::Guesses g;
  for (double* v : {&g.up[0], &g.up[1], &g.down[0], &g.down[1]}) {
    *v = values[rng() % std::size(values)];
  }
  return g;
}

// Every delta the solver answers lies within the bounds of every run it is in, whatever the
// quotes, the starting volatilities, the run's target and the candidate to beat; a strike
// said to be answered is.
TEST(DeltaBounds, HoldEverySolvedDelta) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> u(0, 1);
  std::size_t answered = 0, solved = 0, set_aside = 0, sided = 0;
  for (int round = 0; round < 8000; ++round) {
    const Chain c = random_chain(rng);
    const std::optional<DeltaBounds> bounds = DeltaBounds::of(c.terms);
    if (!bounds) continue;
    const std::size_t n = c.quotes.size();
    const double forward = bounds->forward();
    // Guesses carried from run to run (as a search carries them), or arbitrary.
    DeltaBounds::Guesses carried;
    for (int k = 0; k < 40; ++k) {
      const std::size_t first = k < static_cast<int>(n) ? k : rng() % n;
      const std::size_t last = k < static_cast<int>(n) ? k : first + rng() % (n - first);
      const double targets[] = {0, 1, 0.5, 0.16, 0.05, u(rng), u(rng) * 0.1};
      const double target = targets[rng() % std::size(targets)];
      const double beats[] = {kInf, 0, 1e-3, 0.02, u(rng)};
      const double beat = beats[rng() % std::size(beats)];
      DeltaBounds::Guesses fresh = random_guesses(rng);
      DeltaBounds::Guesses& guesses = rng() % 3 ? carried : fresh;
      const bool close = rng() % 2;
      const DeltaBounds::Distance d = bounds->run(c.right, c.view().part(first, last - first + 1),
                                                  target, beat, rng() % 2, guesses, close);
      ASSERT_FALSE(std::isnan(d.low));
      if (d.low > beat) ++set_aside;
      if (d.side != 0) ++sided;
      for (std::size_t i = first; i <= last; ++i) {
        const double strike = c.quotes[i].strike;
        if (d.side < 0) {
          EXPECT_LT(strike, forward) << round;
        } else if (d.side > 0) {
          EXPECT_GT(strike, forward) << round;
        }
        if (!c.deltas[i]) continue;
        ++solved;
        EXPECT_GE(c.distance(i, target), d.low)
            << round << " " << i << " " << first << ".." << last;
        EXPECT_LE(c.distance(i, target), d.high)
            << round << " " << i << " " << first << ".." << last;
      }
      if (first == last && d.answered) {
        ++answered;
        EXPECT_TRUE(c.deltas[first].has_value()) << round << " " << first;
      }
    }
  }
  // The test means something: strikes were answered, bounded and set aside, on both sides.
  EXPECT_GT(solved, 100000u);
  EXPECT_GT(answered, 5000u);
  EXPECT_GT(set_aside, 5000u);
  EXPECT_GT(sided, 10000u);
}

// Mids at the ends of the solver's range of volatilities (1e-4 and 5): a strike said to be
// answered is, on either side of them.
TEST(DeltaBounds, AnsweredAtTheSolversEdges) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> u(0, 1);
  std::size_t answered = 0, refused = 0;
  for (int round = 0; round < 20000; ++round) {
    const test::Smile smile = test::random_smile(rng);
    const math::ExpiryTerms terms(smile.spot, smile.years, smile.rate, smile.yield);
    const std::optional<DeltaBounds> bounds = DeltaBounds::of(terms);
    if (!bounds) continue;
    const OptionType right = rng() % 2 ? OptionType::Call : OptionType::Put;
    const double edges[] = {1e-4, 5};
    const double edge = edges[rng() % 2];
    // Near the forward on the scale of the edge's spread, where the price still moves with
    // the volatility there.
    const double strike =
        bounds->forward() * std::exp(6 * (u(rng) - 0.5) * edge * std::sqrt(smile.years));
    const double shifts[] = {1e-9, 1e-7, 1e-5, 1e-3, 0.05, 0.5};
    const double sigma = edge * (1 + (rng() % 2 ? 1 : -1) * shifts[rng() % std::size(shifts)]);
    const double mid =
        math::bs_price(right, smile.spot, strike, smile.years, sigma, smile.rate, smile.yield);
    const std::vector<Quote> quotes = {{strike, mid, mid, 20000, right}};
    const std::vector<std::uint32_t> at = {0};
    DeltaBounds::Guesses g;
    const DeltaBounds::Distance d =
        bounds->run(right, {at, quotes.data()}, 0.3, kInf, false, g, rng() % 2);
    const auto delta = math::implied_delta(right, mid, terms, strike);
    if (d.answered) {
      ++answered;
      ASSERT_TRUE(delta.has_value()) << round << " sigma " << sigma << " mid " << mid;
    }
    if (!delta) ++refused;
    if (delta) {
      EXPECT_GE(std::fabs(std::fabs(*delta) - 0.3), d.low) << round;
      EXPECT_LE(std::fabs(std::fabs(*delta) - 0.3), d.high) << round;
    }
  }
  EXPECT_GT(answered, 2000u);
  EXPECT_GT(refused, 2000u);
}

// On a plain smile the bounds of one strike are close (within 1e-3 of delta) and those of a
// run set aside what lies far from the target: what makes searching cheap.
TEST(DeltaBounds, CloseOnAPlainSmile) {
  test::Smile smile;
  smile.spot = 5000;
  smile.years = 5.0 / (365 * 24);  // five hours
  smile.base = 0.15;
  const math::ExpiryTerms terms(smile.spot, smile.years, smile.rate, smile.yield);
  const DeltaBounds bounds = *DeltaBounds::of(terms);
  std::mt19937_64 rng(7);
  for (const OptionType right : {OptionType::Put, OptionType::Call}) {
    std::vector<Quote> quotes;
    std::vector<std::uint32_t> at;
    for (int i = 0; i < 201; ++i) {
      Quote q{4500.0 + 5 * i, 0, 0, 20000, right};
      test::price_quote(smile, right, q.strike, rng, q);
      at.push_back(static_cast<std::uint32_t>(quotes.size()));
      quotes.push_back(q);
    }
    const DeltaBounds::Quotes view{at, quotes.data()};
    std::size_t close = 0, priced = 0;
    for (std::size_t i = 0; i < quotes.size(); ++i) {
      const auto delta = math::implied_delta(right, view.mid(i), terms, quotes[i].strike);
      if (!delta || std::fabs(*delta) < 0.01 || std::fabs(*delta) > 0.99) continue;
      ++priced;
      DeltaBounds::Guesses g;
      const DeltaBounds::Distance d = bounds.run(right, view.part(i, 1), 0.16, kInf, false, g);
      EXPECT_TRUE(d.answered) << i;
      if (d.high - d.low < 1e-3) ++close;
    }
    EXPECT_GT(priced, 10u);
    EXPECT_EQ(close, priced);
    // Everything farther out of the money than the 5-delta strike is set aside against a
    // candidate 0.02 from the target.
    // Puts' |delta| rises with the strike, calls' falls: the run is the low strikes of the
    // puts, the high strikes of the calls, up to the first 5-delta one.
    std::size_t first = 0, last = quotes.size() - 1;
    for (std::size_t i = 0; i < quotes.size(); ++i) {
      const auto delta = math::implied_delta(right, view.mid(i), terms, quotes[i].strike);
      if (!delta || std::fabs(*delta) < 0.05) continue;
      if (right == OptionType::Put) {
        last = std::min(last, i - 1);
      } else {
        first = i + 1;
      }
    }
    DeltaBounds::Guesses g;
    const DeltaBounds::Distance far =
        bounds.run(right, view.part(first, last - first + 1), 0.16, 0.02, true, g);
    EXPECT_GT(far.low, 0.02) << static_cast<int>(right);
  }
}

}  // namespace
}  // namespace engine::sim
