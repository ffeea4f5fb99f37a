/*
 * Tests DeltaSearch against the plain way, which solves every quote of the right and keeps the
 * first nearest. The `walk` loop builds random smiles that drift from bar to bar and can perturb
 * the strike list. Each bar it asks one search per right for a bracket and then a choice, and
 * checks both against `plain`. Smaller cases cover no candidate, a target that is not a number,
 * and exact ties. The last three tests check ExpiryQuotes' kept answers: one answer per key, one
 * shared run across threads, and nothing kept when the callback throws.
 */
#include "engine/sim/delta_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/market/calendar.h"
#include "engine/sim/delta_test_support.h"
#include "engine/sim/nearest.h"

namespace engine::sim {
namespace {

using market::Quote;
using market::Snapshot;
using types::OptionType;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr OptionType kRights[] = {OptionType::Put, OptionType::Call};

// The plain way (position.cpp): every candidate solved, the first nearest kept.
std::optional<std::size_t> plain(const ExpiryQuotes& group, OptionType right, double target) {
  const double t = std::fabs(target);
  Nearest<std::size_t> nearest;
  const auto deltas = group.deltas(right);
  for (std::size_t i = 0; i < deltas.size(); ++i) {
    // Quotes without an implied volatility have an empty delta and are never offered, so they can
    // never be chosen.
    if (deltas[i]) nearest.offer(i, std::fabs(std::fabs(*deltas[i]) - t));
  }
  return nearest.best();
}

// A bar of one expiry (both rights at every strike) on a smile, `days` days before it expires,
// at `minute`; the strikes as given, in that order.
Snapshot bar(test::Smile smile, market::DayNumber date, market::MinuteOfDay minute,
             std::uint32_t days, const std::vector<double>& strikes, std::mt19937_64& rng) {
  const market::DayNumber expiry = date + static_cast<market::DayNumber>(days);
  smile.years = market::years_to_expiry(date, minute, expiry);
  Snapshot s;
  s.time = {date, minute};
  s.spot = smile.spot;
  s.rate = smile.rate;
  s.dividend_yield = smile.yield;
  for (const double strike : strikes) {
    for (const OptionType right : kRights) {
      Quote q{strike, 0, 0, expiry, right};
      // A strike that is zero, negative or not a number, or no time left, keeps a zero bid and
      // ask, so that quote has no implied volatility.
      if (smile.years > 0 && strike > 0 && std::isfinite(strike)) {
        test::price_quote(smile, right, strike, rng, q);
      }
      s.quotes.push_back(q);
    }
  }
  return s;
}

// `sure` and `unsure` count the answers of nearest, and `brackets` counts the brackets found.
// `chosen` and `none` split the sure answers into those with a position and those without.
struct Tally {
  std::size_t sure = 0, unsure = 0, brackets = 0, chosen = 0, none = 0;
};

// Walks `bars` bars of one day through one search per right and target, each bar's answers
// checked against the plain way: a sure answer is the plain one, bit for bit; a bracket holds
// the plain choice, which exists.
void walk(std::mt19937_64& rng, int bars, bool perturb, Tally& tally) {
  std::uniform_real_distribution<double> u(0, 1);
  test::Smile smile = test::random_smile(rng);
  // About one day in three expires on its own date; the rest run 0 to 399 days out.
  const std::uint32_t days = rng() % 3 == 0 ? 0 : static_cast<std::uint32_t>(rng() % 400);
  std::vector<double> strikes = test::random_strikes(smile, 1 + rng() % 120, rng);
  // One day uses one target for every bar. The negative target checks that the sign is ignored;
  // the last one is random in [0, 1).
  const double targets[] = {0.16, 0.05, 0.3, 0.5, -0.16, u(rng)};
  const double target = targets[rng() % std::size(targets)];
  // The two searches live across the whole day, so each bar reuses what the last bar kept.
  DeltaSearch searches[2];
  const market::DayNumber date = 20000;
  market::MinuteOfDay minute = static_cast<market::MinuteOfDay>(570 + rng() % 300);
  // Bars start between minutes 570 and 869 and step 1 to 5 minutes, stopping at minute 960 or
  // after `bars` bars.
  for (int b = 0; b < bars && minute < 960; ++b, minute += 1 + rng() % 5) {
    // The spot, the level and the shape of the smile drift from bar to bar.
    smile.spot *= std::exp(0.002 * (u(rng) - 0.5));
    smile.base *= std::exp(0.02 * (u(rng) - 0.5));
    smile.skew += 0.01 * (u(rng) - 0.5);
    std::vector<double> listed = strikes;
    // On average one bar in six breaks a premise or changes the strike count. The default case
    // appends a strike above the last one, so the order holds but the count changes, which drops
    // the kept runs.
    if (perturb && rng() % 6 == 0) {
      switch (rng() % 6) {
        case 0:  // a strike listed twice
          listed.insert(listed.begin() + static_cast<std::ptrdiff_t>(rng() % listed.size()),
                        listed[rng() % listed.size()]);
          break;
        case 1:  // two strikes out of order
          // For two ascending strikes this puts the highest first, so the list is no longer
          // ascending.
          if (listed.size() > 1) std::swap(listed[0], listed[listed.size() - 1]);
          break;
        case 2:
          listed[rng() % listed.size()] = kNan;
          break;
        case 3:  // a strike fewer
          listed.erase(listed.begin() + static_cast<std::ptrdiff_t>(rng() % listed.size()));
          // Keeps at least one strike so that the next bar's perturbation can still index the
          // list.
          if (listed.empty()) listed.push_back(smile.spot);
          break;
        case 4:
          listed[0] = 0;
          break;
        default:
          listed.push_back(listed.back() * 1.001);
      }
    }
    const Snapshot s = bar(smile, date, minute, days, listed, rng);
    const SnapshotIndex index(s);
    const ExpiryQuotes& group = index.expiries()[0];
    // nearest and bracket require years() > 0, so a bar with no time left is skipped.
    if (!(group.years() > 0)) continue;
    for (std::size_t r = 0; r < 2; ++r) {
      const OptionType right = kRights[r];
      const std::optional<std::size_t> expected = plain(group, right, target);
      // As a run asks: the bracket first, then (refusal not shown) the choice.
      if (const auto bracket = searches[r].bracket(right, target, group)) {
        ++tally.brackets;
        ASSERT_TRUE(expected.has_value());
        EXPECT_LE(bracket->first, *expected);
        EXPECT_GE(bracket->last, *expected);
        const std::size_t n = group.quotes(right).size();
        // The far side of a bracket reaches the list's end: the last position for a put, the first
        // for a call.
        EXPECT_TRUE(right == OptionType::Put ? bracket->last == n - 1 : bracket->first == 0);
        EXPECT_TRUE(group.strikes(right).ascending);
      }
      const DeltaSearch::Choice choice = searches[r].nearest(right, target, group);
      // An unsure answer is not compared, because the caller takes the plain way instead.
      if (!choice.sure) {
        ++tally.unsure;
        continue;
      }
      ++tally.sure;
      EXPECT_TRUE(group.strikes(right).ascending) << "sure on unordered strikes";
      // The optional positions must match exactly, so "no candidate" must agree as well.
      ASSERT_EQ(choice.position, expected) << b << " " << static_cast<int>(right);
      ++(expected ? tally.chosen : tally.none);
    }
  }
}

TEST(DeltaSearch, ChoosesAsThePlainWay) {
  std::mt19937_64 rng(161616);
  Tally tally;
  for (int day = 0; day < 400; ++day) walk(rng, 30, false, tally);
  EXPECT_GT(tally.sure, 15000u);
  EXPECT_GT(tally.chosen, 12000u);
  EXPECT_GT(tally.brackets, 8000u);
  // Strikes in order need no plain way.
  EXPECT_EQ(tally.unsure, 0u);
}

TEST(DeltaSearch, UnsureOnlyWhereItsPremisesFail) {
  std::mt19937_64 rng(42);
  Tally tally;
  for (int day = 0; day < 300; ++day) walk(rng, 30, true, tally);
  EXPECT_GT(tally.sure, 8000u);
  // Shows that the perturbations actually reach the unsure path, not just that sure answers stay
  // exact.
  EXPECT_GT(tally.unsure, 300u);
  EXPECT_GT(tally.brackets, 3000u);
}

// One fixed bar at date 20000, spot 100; the tests give expiry 20001, one day ahead.
Snapshot flat_bar(std::vector<Quote> quotes) {
  Snapshot s;
  s.time = {20000, 600};
  s.spot = 100;
  s.rate = 0.03;
  s.quotes = std::move(quotes);
  return s;
}

TEST(DeltaSearch, NoCandidate) {
  // No quote of the right, or none with an implied volatility: surely no choice, no bracket.
  const Snapshot none = flat_bar({{100, 0, 0, 20001, OptionType::Put},
                                  {110, 0, 0, 20001, OptionType::Put},
                                  {120, 5, 5, 20001, OptionType::Call}});
  const SnapshotIndex index(none);
  const ExpiryQuotes& group = index.expiries()[0];
  DeltaSearch search;
  const DeltaSearch::Choice put = search.nearest(OptionType::Put, 0.16, group);
  EXPECT_TRUE(put.sure);
  EXPECT_FALSE(put.position);
  EXPECT_FALSE(search.bracket(OptionType::Put, 0.16, group));
  EXPECT_EQ(search.nearest(OptionType::Call, 0.16, group).position,
            plain(group, OptionType::Call, 0.16));
  const Snapshot calls_only = flat_bar({{120, 1, 1.2, 20001, OptionType::Call}});
  const SnapshotIndex only(calls_only);
  const DeltaSearch::Choice missing = search.nearest(OptionType::Put, 0.16, only.expiries()[0]);
  EXPECT_TRUE(missing.sure);
  EXPECT_FALSE(missing.position);
  // A target that is not a number: the plain way decides.
  EXPECT_FALSE(search.nearest(OptionType::Call, kNan, group).sure);
  EXPECT_FALSE(search.bracket(OptionType::Call, kNan, group));
}

// Two strikes exactly as far from the target: the first in quote order wins, as in the plain
// way, whichever the search met first.
TEST(DeltaSearch, TiesGoToTheFirst) {
  std::mt19937_64 rng(3);
  std::size_t ties = 0;
  // Stops once 20 ties are found, or after 400 rounds.
  for (int round = 0; round < 400 && ties < 20; ++round) {
    test::Smile smile;
    smile.spot = 100;
    smile.base = 0.1 + 0.5 * std::uniform_real_distribution<double>(0, 1)(rng);
    const Snapshot s = bar(smile, 20000, 600, 30, test::random_strikes(smile, 40, rng), rng);
    const SnapshotIndex index(s);
    const ExpiryQuotes& group = index.expiries()[0];
    for (const OptionType right : kRights) {
      const auto deltas = group.deltas(right);
      for (std::size_t i = 0; i + 1 < deltas.size(); ++i) {
        if (!deltas[i] || !deltas[i + 1]) continue;
        const double a = std::fabs(*deltas[i]), b = std::fabs(*deltas[i + 1]);
        // The midpoint of two neighbouring |delta| values. Rounding can leave the two distances
        // unequal, so only exact ties are counted; equal deltas are skipped because they are not
        // two distinct strikes.
        const double t = (a + b) / 2;
        if (std::fabs(a - t) != std::fabs(b - t) || a == b) continue;
        ++ties;
        DeltaSearch search;
        EXPECT_EQ(search.nearest(right, t, group).position, plain(group, right, t));
        // The earlier position i must win, as the plain way keeps the first at equal distance.
        EXPECT_EQ(plain(group, right, t), i);
      }
    }
  }
  EXPECT_GE(ties, 20u);
}

TEST(ExpiryQuotes, KeepsOneAnswerPerRightTargetAndKind) {
  const Snapshot s = flat_bar({{100, 2, 2.2, 20001, OptionType::Put}});
  const SnapshotIndex index(s);
  const ExpiryQuotes& group = index.expiries()[0];
  int runs = 0;
  // Makes an answer that counts how often it runs and returns the given position, so the test can
  // see which calls were served from a kept answer.
  const auto choice = [&](std::size_t position) {
    return [&runs, position] {
      ++runs;
      return DeltaChoice{true, position};
    };
  };
  EXPECT_EQ(group.nearest_kept(OptionType::Put, 0.16, choice(3)).position, 3u);
  // Same right, target and kind: the kept 3 is returned and the second callback never runs.
  EXPECT_EQ(group.nearest_kept(OptionType::Put, 0.16, choice(4)).position, 3u);  // kept
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(group.nearest_kept(OptionType::Call, 0.16, choice(5)).position, 5u);
  EXPECT_EQ(group.nearest_kept(OptionType::Put, 0.3, choice(6)).position, 6u);
  EXPECT_EQ(runs, 3);
  // Same right and target as the first call, but the bracket kind is kept separately, so it runs.
  const auto bracket = group.bracket_kept(OptionType::Put, 0.16, [&] {
    ++runs;
    return std::optional<DeltaBracket>(DeltaBracket{1, 2});
  });
  ASSERT_TRUE(bracket);
  EXPECT_EQ(bracket->last, 2u);
  EXPECT_EQ(runs, 4);
  // Beyond the answers kept, each asker runs its own.
  EXPECT_EQ(group.nearest_kept(OptionType::Put, 0.4, choice(7)).position, 7u);
  EXPECT_EQ(group.nearest_kept(OptionType::Put, 0.4, choice(8)).position, 8u);
  EXPECT_EQ(runs, 6);
  EXPECT_EQ(group.nearest_kept(OptionType::Put, 0.16, choice(9)).position, 3u);
  EXPECT_EQ(runs, 6);
}

TEST(ExpiryQuotes, ThreadsShareOneKeptAnswer) {
  const Snapshot s = flat_bar({{100, 2, 2.2, 20001, OptionType::Put}});
  const SnapshotIndex index(s);
  const ExpiryQuotes& group = index.expiries()[0];
  std::atomic<int> runs = 0;
  std::vector<std::size_t> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      // All eight threads ask the same key. The 5 ms sleep keeps the first callback running while
      // the others arrive, and they must wait for its answer rather than run their own.
      seen[t] = *group
                     .nearest_kept(OptionType::Put, 0.16,
                                   [&] {
                                     runs.fetch_add(1);
                                     std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                     return DeltaChoice{true, t};
                                   })
                     .position;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(runs.load(), 1);
  for (const std::size_t v : seen) EXPECT_EQ(v, seen[0]);
}

TEST(ExpiryQuotes, AnAnswerThatThrowsIsNotKept) {
  const Snapshot s = flat_bar({{100, 2, 2.2, 20001, OptionType::Put}});
  const SnapshotIndex index(s);
  const ExpiryQuotes& group = index.expiries()[0];
  // The exception reaches the caller, and no answer is left kept for the key.
  EXPECT_THROW(group.nearest_kept(OptionType::Put, 0.16,
                                  []() -> DeltaChoice { throw std::runtime_error("no"); }),
               std::runtime_error);
  int runs = 0;
  const auto answer = [&] {
    ++runs;
    return DeltaChoice{true, 1};
  };
  // The key is free again after the throw, so this call runs and keeps 1 for the call below.
  EXPECT_EQ(group.nearest_kept(OptionType::Put, 0.16, answer).position, 1u);
  EXPECT_EQ(group.nearest_kept(OptionType::Put, 0.16, answer).position, 1u);
  EXPECT_EQ(runs, 2);  // the dropped slot keeps nothing; nor does it block another
}

}  // namespace
}  // namespace engine::sim
