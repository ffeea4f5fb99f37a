/*
 * Checks row_positions by turning its answer back into file order: each row's key is stored at the
 * position it was given, and the resulting list is compared with an expected one or checked to be
 * sorted. The Key tuple compares field by field in the file's own order, and false sorts before
 * true in its third field, so puts come ahead of calls.
 */
#include "store/day/row_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <tuple>

#include "store/test_days.h"

namespace store::day {
namespace {

using engine::market::Quote;
using engine::market::Snapshot;
using engine::types::OptionType;

using Key = std::tuple<std::int32_t, std::uint64_t, bool, std::uint16_t>;

// The strike enters as its raw bits, so negative strikes sort after every positive one, as they do
// in the file.
Key key_of(const Snapshot& s, const Quote& q) {
  return {q.expiry, std::bit_cast<std::uint64_t>(q.strike), q.right == OptionType::Call,
          s.time.minute_et};
}

// The rows' keys as the file holds them: each row put at its position.
std::vector<Key> keys_in_file_order(const std::vector<Snapshot>& day) {
  std::vector<const Snapshot*> refs;
  for (const Snapshot& s : day) refs.push_back(&s);
  // Rows are numbered snapshot by snapshot and quote by quote, so the loops below must walk them
  // in exactly that order to pair each row with its position.
  const std::vector<std::uint32_t> positions = row_positions(refs);
  std::vector<Key> keys(positions.size());
  std::vector<bool> taken(positions.size(), false);
  std::size_t row = 0;
  for (const Snapshot& s : day) {
    for (const Quote& q : s.quotes) {
      const std::uint32_t p = positions.at(row++);
      // A repeated position would leave some other slot holding a default key, so this check
      // catches an answer that is not a permutation.
      EXPECT_FALSE(taken.at(p)) << "position " << p << " given twice";
      taken[p] = true;
      keys[p] = key_of(s, q);
    }
  }
  // Together with the check against repeated positions, this proves the answer covers every row
  // exactly once.
  EXPECT_EQ(row, positions.size());
  return keys;
}

Snapshot bar(std::uint16_t minute, std::vector<Quote> quotes) {
  return store::test::bar(0, minute, std::move(quotes));
}

TEST(RowOrder, ExpiryThenStrikeThenPutsBeforeCallsThenMinute) {
  // Only the first field (the strike), the fourth (the expiry) and the right reach the key; the
  // other two fields are the same in every quote here.
  const Quote put4000{4000, 1, 2, 20010, OptionType::Put};
  const Quote call4000{4000, 1, 2, 20010, OptionType::Call};
  const Quote call3990{3990, 1, 2, 20010, OptionType::Call};
  const Quote call5000{5000, 1, 2, 20000, OptionType::Call};
  // Delivered out of minute order and in a different contract order each bar.
  const std::vector<Snapshot> day = {
      bar(571, {put4000, call4000, call3990, call5000}),
      bar(570, {call5000, call3990, put4000, call4000}),
  };
  // Expiry 20000 comes first even though its strike is the largest. Within 20010, strike 3990
  // precedes 4000, and at 4000 the put precedes the call. Each contract's minute 570 precedes its
  // minute 571, although bar 571 was delivered first.
  const std::vector<Key> expected = {
      {20000, std::bit_cast<std::uint64_t>(5000.0), true, 570},
      {20000, std::bit_cast<std::uint64_t>(5000.0), true, 571},
      {20010, std::bit_cast<std::uint64_t>(3990.0), true, 570},
      {20010, std::bit_cast<std::uint64_t>(3990.0), true, 571},
      {20010, std::bit_cast<std::uint64_t>(4000.0), false, 570},
      {20010, std::bit_cast<std::uint64_t>(4000.0), false, 571},
      {20010, std::bit_cast<std::uint64_t>(4000.0), true, 570},
      {20010, std::bit_cast<std::uint64_t>(4000.0), true, 571},
  };
  EXPECT_EQ(keys_in_file_order(day), expected);
}

TEST(RowOrder, StrikesOrderByBitPatternAndExpiriesAsSignedNumbers) {
  const std::vector<Snapshot> day = {bar(600, {
                                                  {-1.0, 0, 0, 5, OptionType::Call},
                                                  {2.0, 0, 0, 5, OptionType::Call},
                                                  {-0.0, 0, 0, 5, OptionType::Call},
                                                  {0.5, 0, 0, -3, OptionType::Call},
                                              })};
  const std::vector<Key> keys = keys_in_file_order(day);
  EXPECT_EQ(std::get<0>(keys[0]), -3);
  // Expiry -3 sorts first as a signed number. Under expiry 5 the bit patterns order 2.0 first,
  // then -0.0 (the sign bit alone), then -1.0, because a set sign bit ranks above every positive
  // pattern.
  EXPECT_EQ(std::get<1>(keys[1]), std::bit_cast<std::uint64_t>(2.0));
  EXPECT_EQ(std::get<1>(keys[2]), std::bit_cast<std::uint64_t>(-0.0));
  EXPECT_EQ(std::get<1>(keys[3]), std::bit_cast<std::uint64_t>(-1.0));
}

TEST(RowOrder, RandomDaysComeOutSorted) {
  // A fixed seed makes any failing round reproducible.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<Snapshot> day;
    // Zero bars and zero quotes can both be drawn, so empty days and empty snapshots also pass
    // through.
    const int bars = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int b = 0; b < bars; ++b) {
      std::vector<Quote> quotes;
      const int n = std::uniform_int_distribution<int>(0, 60)(rng);
      for (int k = 0; k < n; ++k) {
        quotes.push_back({std::uniform_int_distribution<int>(0, 8)(rng) * 5.0, 0, 0,
                          std::uniform_int_distribution<int>(19000, 19004)(rng),
                          rng() % 2 ? OptionType::Call : OptionType::Put});
      }
      // Minutes may repeat across bars, which gives rows with equal keys; is_sorted accepts such
      // ties.
      day.push_back(bar(static_cast<std::uint16_t>(rng() % 1440), std::move(quotes)));
    }
    std::vector<Key> keys = keys_in_file_order(day);
    EXPECT_TRUE(std::ranges::is_sorted(keys)) << "round " << round;
  }
}

}  // namespace
}  // namespace store::day
