/*
 * Tests the per-snapshot index of an option chain. A ChainIndex over a vector of snapshots hands
 * out a SnapshotIndex through at(i). That index groups quotes by expiry in order of first
 * appearance and, for each right, gives quote positions, deltas, strike facts and whether any
 * delta exists. Deltas must equal a direct implied-vol-then-Black-Scholes computation, whether
 * read all at once or one at a time from many threads. The shared and OneRun indexes must agree,
 * concurrent at() and build_ahead() calls must see a single build per snapshot, and empty inputs
 * must give empty results.
 */
#include "engine/sim/chain_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "engine/market/calendar.h"
#include "engine/math/black_scholes.h"
#include "engine/math/implied_vol.h"

namespace engine::sim {
namespace {

using market::Quote;
using market::Snapshot;
using types::OptionType;

// Seven quotes whose expiries first appear as 20002, 20000, 20001, so that is the expected group
// order. Quote 5 is a call with bid and ask 0, whose mid of 0 gets no implied vol. Expiry 20001
// holds only a put, which leaves its call list empty.
Snapshot mixed_snapshot() {
  Snapshot s;
  s.time = {20000, 600};
  s.spot = 5000;
  s.rate = 0.04;
  s.dividend_yield = 0.01;
  // Expiries interleaved: 20002 first, then 20000, then 20002 again, then 20001.
  s.quotes = {
      {5000, 20.0, 21.0, 20002, OptionType::Call}, {4950, 8.0, 8.5, 20000, OptionType::Put},
      {5000, 19.0, 20.0, 20002, OptionType::Put},  {5050, 2.0, 2.4, 20000, OptionType::Call},
      {5100, 6.0, 6.6, 20002, OptionType::Call},   {5000, 0.0, 0.0, 20000, OptionType::Call},
      {4900, 30.0, 31.0, 20001, OptionType::Put},
  };
  return s;
}

TEST(ChainIndex, GroupsExpiriesInOrderOfFirstQuote) {
  const std::vector<Snapshot> chain = {mixed_snapshot()};
  const ChainIndex index(chain);
  const auto expiries = index.at(0).expiries();
  ASSERT_EQ(expiries.size(), 3u);
  EXPECT_EQ(expiries[0].expiry(), 20002);
  EXPECT_EQ(expiries[1].expiry(), 20000);
  EXPECT_EQ(expiries[2].expiry(), 20001);
  // Positions index into s.quotes and keep snapshot order. The 20002 calls are quotes 0 (5000) and
  // 4 (5100).
  EXPECT_EQ(std::vector<std::uint32_t>(expiries[0].quotes(OptionType::Call).begin(),
                                       expiries[0].quotes(OptionType::Call).end()),
            (std::vector<std::uint32_t>{0, 4}));
  // For 20000 the calls are 3 (strike 5050), then 5 (strike 5000), so positions stay in quote
  // order even when strikes fall.
  EXPECT_EQ(std::vector<std::uint32_t>(expiries[1].quotes(OptionType::Call).begin(),
                                       expiries[1].quotes(OptionType::Call).end()),
            (std::vector<std::uint32_t>{3, 5}));
  EXPECT_TRUE(expiries[2].quotes(OptionType::Call).empty());
  // Years run from the snapshot's day 20000 and time 600 to the group's expiry day, as the
  // calendar computes them.
  EXPECT_EQ(expiries[1].years(), market::years_to_expiry(20000, 600, 20000));
}

TEST(ChainIndex, DeltasMatchDirectComputation) {
  const std::vector<Snapshot> chain = {mixed_snapshot()};
  const ChainIndex index(chain);
  const Snapshot& s = chain[0];
  for (const ExpiryQuotes& group : index.at(0).expiries()) {
    for (OptionType right : {OptionType::Call, OptionType::Put}) {
      const auto quotes = group.quotes(right);
      const auto deltas = group.deltas(right);
      ASSERT_EQ(deltas.size(), quotes.size());
      for (std::size_t i = 0; i < quotes.size(); ++i) {
        const Quote& q = s.quotes[quotes[i]];
        // The mid is the bid/ask average; quote 0 gives (20 + 21) / 2 = 20.5. A delta must exist
        // exactly when implied_vol answers, and must match bs_greeks at that vol bit for bit,
        // since EXPECT_EQ compares exactly.
        const auto sigma = math::implied_vol(right, (q.bid + q.ask) / 2, s.spot, q.strike,
                                             group.years(), s.rate, s.dividend_yield);
        ASSERT_EQ(deltas[i].has_value(), sigma.has_value());
        if (sigma) {
          EXPECT_EQ(*deltas[i], math::bs_greeks(right, s.spot, q.strike, group.years(), *sigma,
                                                s.rate, s.dividend_yield)
                                    .delta);
        }
      }
    }
  }
  // The zero-priced call has no volatility.
  EXPECT_FALSE(index.at(0).expiries()[1].deltas(OptionType::Call)[1].has_value());
}

TEST(ChainIndex, ManyExpiriesInterleaved) {
  // 40 expiries met in a scrambled order, each quote its own run: found through the map.
  Snapshot s = mixed_snapshot();
  s.quotes.clear();
  // The expiry is 20000 + 7k mod 40. Because 7 and 40 share no factor, k = 0..39 reach all 40 days
  // once each: k = 1 gives 20007 and k = 2 gives 20014. Since k % 3 == 0 marks calls, neighbouring
  // quotes seldom share a group.
  for (int k = 0; k < 400; ++k) {
    s.quotes.push_back(
        {4000.0 + k, 1, 2, 20000 + (k * 7) % 40, k % 3 ? OptionType::Put : OptionType::Call});
  }
  const SnapshotIndex index(s);
  ASSERT_EQ(index.expiries().size(), 40u);
  for (std::size_t g = 0; g < 40; ++g) {
    const ExpiryQuotes& group = index.expiries()[g];
    EXPECT_EQ(group.expiry(), 20000 + static_cast<int>(g * 7 % 40));  // order of first quote
    for (OptionType right : {OptionType::Call, OptionType::Put}) {
      std::vector<std::uint32_t> expected;
      for (std::uint32_t i = 0; i < s.quotes.size(); ++i) {
        if (s.quotes[i].expiry == group.expiry() && s.quotes[i].right == right) {
          expected.push_back(i);
        }
      }
      EXPECT_EQ(std::vector<std::uint32_t>(group.quotes(right).begin(), group.quotes(right).end()),
                expected);
    }
  }
}

TEST(ChainIndex, StrikeRangesAndWhetherAnyQuoteHasADelta) {
  const std::vector<Snapshot> chain = {mixed_snapshot()};
  const ChainIndex index(chain);
  const auto expiries = index.at(0).expiries();
  // The 20002 calls are struck at 5000 and 5100, and both strikes are finite numbers.
  const ExpiryQuotes::Strikes calls = expiries[0].strikes(OptionType::Call);
  EXPECT_EQ(calls.lowest, 5000);
  EXPECT_EQ(calls.highest, 5100);
  EXPECT_TRUE(calls.finite);
  // Expiry 20001 has no call, and an empty range shows as lowest above highest.
  const ExpiryQuotes::Strikes none = expiries[2].strikes(OptionType::Call);
  EXPECT_GT(none.lowest, none.highest);  // no quote of that right
  for (const ExpiryQuotes& group : expiries) {
    for (OptionType right : {OptionType::Call, OptionType::Put}) {
      bool any = false;
      for (const auto& delta : group.deltas(right)) any = any || delta.has_value();
      EXPECT_EQ(group.any_delta(right), any) << group.expiry();
    }
  }

  Snapshot odd = mixed_snapshot();
  // Quote 2 is the 20002 put. A NaN strike there must clear the group's finite flag.
  odd.quotes[2].strike = std::numeric_limits<double>::quiet_NaN();
  odd.quotes[3].bid = odd.quotes[3].ask = 0;  // both calls of 20000 quoted at nothing
  odd.quotes[5].bid = odd.quotes[5].ask = 0;
  const SnapshotIndex odd_index(odd);
  EXPECT_FALSE(odd_index.expiries()[0].strikes(OptionType::Put).finite);
  // With both 20000 calls at a zero mid, neither has a delta. The 20000 put at 4950 (mid 8.25)
  // still gets one.
  EXPECT_FALSE(odd_index.expiries()[1].any_delta(OptionType::Call));
  EXPECT_TRUE(odd_index.expiries()[1].any_delta(OptionType::Put));
}

TEST(ChainIndex, StrikesAscendingAndExpiryDays) {
  Snapshot s = mixed_snapshot();
  s.quotes.push_back({5200, 1, 1.2, 20002, OptionType::Call});  // after 5000 and 5100
  s.quotes.push_back({5150, 1, 1.2, 20000, OptionType::Call});  // after 5050 and 5000
  s.quotes.push_back({4950, 1, 1.2, 20002, OptionType::Put});   // below 5000
  s.quotes.push_back({4900, 1, 1.2, 20001, OptionType::Put});   // the same strike again
  const SnapshotIndex index(s);
  const auto e = index.expiries();
  EXPECT_TRUE(e[0].strikes(OptionType::Call).ascending);   // 5000, 5100, 5200
  EXPECT_FALSE(e[0].strikes(OptionType::Put).ascending);   // 5000, 4950
  EXPECT_FALSE(e[1].strikes(OptionType::Call).ascending);  // 5050, 5000, 5150
  EXPECT_TRUE(e[1].strikes(OptionType::Put).ascending);    // 4950 alone
  EXPECT_FALSE(e[2].strikes(OptionType::Put).ascending);   // 4900 twice
  EXPECT_TRUE(e[2].strikes(OptionType::Call).ascending);   // none
  // One expiry day per group, in the same order as expiries().
  ASSERT_EQ(index.expiry_days().size(), e.size());
  for (std::size_t k = 0; k < e.size(); ++k) EXPECT_EQ(index.expiry_days()[k], e[k].expiry());
}

// Deltas asked one at a time, in any order and from many threads, beside threads that ask for
// all of them: every answer is the one deltas() holds.
TEST(ChainIndex, OneDeltaAtATimeAsAllAtOnce) {
  Snapshot s = mixed_snapshot();
  s.quotes.clear();
  for (int k = 0; k < 300; ++k) {
    // Strikes run from 4700 to 5298 in steps of 2. Each price is intrinsic value plus a Gaussian
    // bump of 30 peaked at 5000, so strike 5000 quotes 30 / 30.2.
    const double strike = 4700.0 + 2 * k;
    const double call =
        std::max(5000 - strike, 0.0) + 30 * std::exp(-std::pow((strike - 5000) / 150, 2));
    s.quotes.push_back({strike, call, call + 0.2, 20001, OptionType::Call});
  }
  const std::vector<Snapshot> plain_chain = {s};
  const ChainIndex plain(plain_chain);
  // The reference values come from a separate index read all at once, before any concurrent
  // access.
  const auto expected = plain.at(0).expiries()[0].deltas(OptionType::Call);
  for (int round = 0; round < 20; ++round) {
    // A fresh SnapshotIndex each round starts with no deltas computed. Thread round % 8 reads them
    // all while the rest ask one at a time.
    const SnapshotIndex index(s);
    const ExpiryQuotes& group = index.expiries()[0];
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        if (t == round % 8) {
          const auto all = group.deltas(OptionType::Call);
          for (std::size_t i = 0; i < all.size(); ++i) wrong[t] += all[i] != expected[i];
          return;
        }
        for (std::size_t k = 0; k < expected.size(); ++k) {
          // Each thread steps by its own odd stride, offset by the round, so threads reach shared
          // entries in different orders. For t = 1 in round 0 the walk is 0, 3, 6, and so on.
          const std::size_t i =
              (k * (2 * t + 1) + static_cast<std::size_t>(round)) % expected.size();
          wrong[t] += group.delta(OptionType::Call, i) != expected[i];
        }
      });
    }
    for (std::thread& t : threads) t.join();
    for (const int w : wrong) EXPECT_EQ(w, 0) << round;
    // After every thread has finished, the whole array must still equal the reference.
    const auto all = group.deltas(OptionType::Call);
    EXPECT_TRUE(std::equal(all.begin(), all.end(), expected.begin(), expected.end()));
  }
}

TEST(ChainIndex, OneRunIndexAnswersAsTheSharedOne) {
  std::vector<Snapshot> chain = {mixed_snapshot(), mixed_snapshot()};
  // The dropped quote is the 4900 put, the only 20001 quote, so snapshot 1 has two groups.
  chain[1].quotes.pop_back();  // the 20001 expiry gone
  const ChainIndex shared(chain);
  const ChainIndex one(chain, ChainIndex::Use::OneRun);
  // Snapshot 0 is asked twice, so revisiting an index must give the same answers in both modes.
  for (std::size_t i : {0u, 0u, 1u}) {
    const auto a = shared.at(i).expiries();
    const auto b = one.at(i).expiries();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t g = 0; g < a.size(); ++g) {
      EXPECT_EQ(a[g].expiry(), b[g].expiry());
      for (OptionType right : {OptionType::Call, OptionType::Put}) {
        EXPECT_TRUE(std::ranges::equal(a[g].quotes(right), b[g].quotes(right)));
        EXPECT_TRUE(std::ranges::equal(a[g].deltas(right), b[g].deltas(right)));
      }
    }
  }
}

TEST(ChainIndex, ThreadsShareOneBuildAlsoWhenSomeBuildAhead) {
  // Sixty-four identical snapshots, so any duplicated build would show only through differing
  // addresses.
  std::vector<Snapshot> chain(64, mixed_snapshot());
  const ChainIndex index(chain);
  std::vector<std::vector<const void*>> seen(8);
  std::vector<std::thread> threads;
  for (auto& mine : seen) {
    threads.emplace_back([&index, &mine, n = chain.size()] {
      for (std::size_t i = 0; i < n; ++i) {
        // Some build the next snapshot ahead while others wait.
        if (i + 1 < n && i % 3 == 0) index.build_ahead(i + 1);
        const SnapshotIndex& s = index.at(i);
        mine.push_back(&s);
        // Both the index address and the deltas buffer must match across threads. A per-thread
        // build would give different pointers even with equal values.
        mine.push_back(s.expiries()[0].deltas(OptionType::Call).data());
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& mine : seen) EXPECT_EQ(mine, seen[0]);
  // Built already: not again. An index for one run builds nothing ahead.
  EXPECT_EQ(index.build_ahead(1), nullptr);
  EXPECT_EQ(ChainIndex(chain, ChainIndex::Use::OneRun).build_ahead(1), nullptr);
}

TEST(ChainIndex, EmptySnapshotsAndChains) {
  const std::vector<Snapshot> none;
  const ChainIndex empty(none);
  EXPECT_TRUE(empty.snapshots().empty());
  const std::vector<Snapshot> bare(1);
  // A single default snapshot with no quotes must give no expiry groups.
  const ChainIndex index(bare);
  EXPECT_TRUE(index.at(0).expiries().empty());
}

}  // namespace
}  // namespace engine::sim
