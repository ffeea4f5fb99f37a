/*
 * Tests Store::write_range on a store in a temporary directory. The cases cover which days are
 * written around the cutoff, how the interval sets the last bar a later day needs, that
 * neighbouring days' snapshots are dropped and bars sorted by minute, and that an invalid key is
 * refused. The fixture makes the series directory and always passes kToday - 1 as the cutoff, so
 * kToday and later days are written only when complete.
 */
#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "store/day/day_file.h"
#include "store/store.h"
#include "store/test_days.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

using engine::market::DayNumber;
using engine::market::Snapshot;
using engine::types::OptionType;
using store::test::bar;

// Any day number works; the tests only use days relative to it.
constexpr DayNumber kToday = 19782;

class WriteRange : public ::testing::Test {
 protected:
  // Made for the default key; tests that change key_ make their own series directory.
  WriteRange() { std::filesystem::create_directories(*key_.dir(store_.root())); }

  // The default coverage runs a 570 to 960 session, so a later day is complete only with a bar at
  // 960.
  std::expected<std::vector<DayNumber>, StoreError> write(DayNumber first, DayNumber last,
                                                          const std::vector<Snapshot>& snapshots,
                                                          Coverage coverage = {kToday + 30, 570,
                                                                               960}) {
    return store_.write_range(key_, "SPX", first, last, coverage, kToday - 1, snapshots);
  }
  // An empty optional means no usable day file at that day's path.
  std::optional<day::Day> open(DayNumber day) { return *day::open(*store_.day_path(key_, day)); }

  testing_support::TempDir dir_;
  Store store_{dir_.path()};
  SeriesKey key_{"SPXW", 1};
};

// Two one-quote bars: one at the session start and one at last_minute, which decides completeness.
std::vector<Snapshot> bars_until(DayNumber day, std::uint16_t last_minute) {
  return {bar(day, 570, {{100, 1, 2, day, OptionType::Call}}),
          bar(day, last_minute, {{100, 1, 2, day, OptionType::Call}})};
}

TEST_F(WriteRange, KeepsDaysUpToTheCutoffAndCompleteLaterDays) {
  // Yesterday has no quotes and is stored empty; today ends at 900 of a 570-960 session.
  auto written = write(kToday - 1, kToday + 1, [] {
    // Ends at 900 of a session ending at 960, so kToday is after the cutoff and incomplete.
    auto s = bars_until(kToday, 900);
    // Reaches 960, so kToday + 1 is complete even though it is after the cutoff.
    auto t = bars_until(kToday + 1, 960);
    s.insert(s.end(), t.begin(), t.end());
    return s;
  }());
  ASSERT_TRUE(written.has_value()) << platform::json::to_text(written.error());
  // kToday - 1 has no snapshots but is at the cutoff, so it is written.
  EXPECT_EQ(*written, (std::vector<DayNumber>{kToday - 1, kToday + 1}));
  ASSERT_TRUE(open(kToday - 1).has_value());
  EXPECT_EQ(open(kToday - 1)->meta.bars, 0u);
  EXPECT_FALSE(open(kToday).has_value());
  EXPECT_FALSE(std::filesystem::exists(store_.day_path(key_, kToday).value()));
  const day::DayMeta meta = open(kToday + 1)->meta;
  // The writer passes price_scale as none, yet the day reads back with 100.
  EXPECT_EQ(meta, (day::DayMeta{.date = kToday + 1,
                                .option_root = "SPXW",
                                .underlying = "SPX",
                                .interval_minutes = 1,
                                .coverage = {kToday + 30, 570, 960},
                                .bars = 2,
                                .quotes = 2,
                                .price_scale = 100}));
  // An empty day after the cutoff is never complete.
  EXPECT_EQ(write(kToday + 2, kToday + 2, {}), std::vector<DayNumber>{});
}

TEST_F(WriteRange, TheLastBarFollowsTheInterval) {
  key_ = {"SPXW", 15};
  std::filesystem::create_directories(*key_.dir(store_.root()));
  // Session 570 to 958 in 15-minute bars: the last bar is 958 - (388 mod 15) = 945.
  const Coverage coverage{kToday + 30, 570, 958};
  // 944 falls short of the last 15-minute bar at 945, so nothing is written.
  EXPECT_EQ(write(kToday, kToday, bars_until(kToday, 944), coverage), std::vector<DayNumber>{});
  EXPECT_EQ(write(kToday, kToday, bars_until(kToday, 945), coverage),
            std::vector<DayNumber>{kToday});
  key_ = {"SPXW", 0};  // an interval of 0 counts as 1
  std::filesystem::create_directories(*key_.dir(store_.root()));
  // With a step of 1 the last bar is the session end, 958.
  EXPECT_EQ(write(kToday, kToday, bars_until(kToday, 957), coverage), std::vector<DayNumber>{});
  EXPECT_EQ(write(kToday, kToday, bars_until(kToday, 958), coverage),
            std::vector<DayNumber>{kToday});
}

TEST_F(WriteRange, DropsNeighbouringDaysAndSortsByMinute) {
  const DayNumber day = kToday - 5;
  // The neighbours at day - 1 and day + 1 lie outside the range. The two bars of day arrive out of
  // minute order, with spots 20 at minute 600 and 10 at minute 700.
  std::vector<Snapshot> delivered = {
      bar(day - 1, 600, {{1, 1, 2, day, OptionType::Put}}),
      bar(day, 700, {{100, 1, 2, day, OptionType::Put}}, 10),
      bar(day, 600, {{100, 1, 2, day, OptionType::Put}}, 20),
      bar(day + 1, 600, {{1, 1, 2, day, OptionType::Put}}),
  };
  EXPECT_EQ(write(day, day, delivered), std::vector<DayNumber>{day});
  // Only day has a file; both neighbours read back empty.
  auto back = store_.read_range_at(store_.day_paths(key_, day - 1, day + 1).value(),
                                   ReadNeed{{30, 570, 960}, 0, 0, 1, false});
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE((*back)[0].empty());
  EXPECT_TRUE((*back)[2].empty());
  ASSERT_EQ((*back)[1].size(), 2u);
  EXPECT_EQ((*back)[1][0].time.minute_et, 600);
  // The bar at 600 comes first, though it was delivered second.
  EXPECT_EQ((*back)[1][0].spot, 20);
  EXPECT_EQ((*back)[1][1].spot, 10);
}

TEST_F(WriteRange, AnInvalidKeyWritesNothing) {
  // A lower-case root is refused before any day is considered.
  key_ = {"spxw", 1};
  EXPECT_EQ(write(kToday - 1, kToday - 1, {}).error(),
            StoreError(KeyError{R"("spxw" is not an option root)"}));
}

}  // namespace
}  // namespace store
