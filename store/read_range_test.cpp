#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>

#include "platform/json/json.h"
#include "platform/pool/pool.h"
#include "store/store.h"
#include "store/test_days.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

using engine::market::DayNumber;
using engine::market::Snapshot;

constexpr DayNumber kFirst = 19000;

class ReadRange : public ::testing::Test {
 protected:
  // Writes `n` random days from kFirst on; answers what each reads back as.
  std::vector<std::vector<Snapshot>> put_days(int n) {
    std::filesystem::create_directories(*key_.dir(store_.root()));
    std::vector<Snapshot> all;
    std::vector<std::vector<Snapshot>> want;
    for (int i = 0; i < n; ++i) {
      auto day = store::test::random_day(kFirst + i, 20, 12, static_cast<std::uint32_t>(i));
      want.push_back(store::test::as_read_back(day, 0.04, 0.01));
      all.insert(all.end(), day.begin(), day.end());
    }
    auto written = store_.write_range(key_, "SPX", kFirst, kFirst + n - 1,
                                      {kFirst + n + 30, 570, 960}, kFirst + n, all);
    EXPECT_TRUE(written.has_value()) << platform::json::to_text(written.error());
    return want;
  }

  std::vector<DayPath> window(int n) {
    return store_.day_paths(key_, kFirst, kFirst + n - 1).value();
  }

  testing_support::TempDir dir_;
  Store store_{dir_.path()};
  SeriesKey key_{"SPX", 1};
  ReadNeed need_{{30, 570, 960}, 0.04, 0.01, 1, false};
};

TEST_F(ReadRange, ReadsEveryDayInOrderWithAnyNumberOfThreads) {
  auto want = put_days(12);
  std::filesystem::remove(*store_.day_path(key_, kFirst + 3));
  want[3].clear();
  // Day 11's file now holds day 5: its bars take the date of the place it is read for.
  std::filesystem::copy_file(*store_.day_path(key_, kFirst + 5),
                             *store_.day_path(key_, kFirst + 11),
                             std::filesystem::copy_options::overwrite_existing);
  want[11] = want[5];
  for (Snapshot& s : want[11]) s.time.date = kFirst + 11;
  for (unsigned threads : {1u, 4u}) {
    auto got = platform::pool::with_threads(
        threads, [&] { return store_.read_range_at(window(12), need_); });
    ASSERT_TRUE(got.has_value()) << platform::json::to_text(got.error());
    ASSERT_EQ(got->size(), want.size());
    for (std::size_t d = 0; d < want.size(); ++d) {
      EXPECT_EQ(store::test::first_difference((*got)[d], want[d]), "") << "day " << d;
    }
  }
}

TEST_F(ReadRange, AFailingDayFailsTheWholeJobWithItsOwnError) {
  put_days(50);
  const auto bad = *store_.day_path(key_, kFirst + 37);
  std::filesystem::remove(bad);
  std::filesystem::create_directory(bad);  // its read fails in the system
  auto got = store_.read_range_at(window(50), need_);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), StoreError::io(bad, EISDIR));
}

// A stop set before the read: no day is begun, so even a damaged one stays as it is.
TEST_F(ReadRange, AStopLeavesTheDaysNotBegunUnread) {
  put_days(6);
  const auto damaged = *store_.day_path(key_, kFirst + 2);
  testing_support::damage_day_rows(damaged);
  const std::string before = testing_support::read_file_text(damaged);
  const std::atomic<bool> stop = true;
  auto got = store_.read_range_at(window(6), need_, &stop);
  ASSERT_TRUE(got.has_value()) << platform::json::to_text(got.error());
  for (const auto& day : *got) EXPECT_TRUE(day.empty());
  EXPECT_EQ(testing_support::read_file_text(damaged), before);

  const std::atomic<bool> go = false;
  EXPECT_FALSE(store_.read_range_at(window(6), need_, &go).has_value());  // read: damaged
  EXPECT_FALSE(std::filesystem::exists(damaged));
}

// The size of a read, from the footers: a day of a bar a minute over the session, one
// quote a bar and two expiries, written for max_dte 30, read for needs that keep less.
TEST_F(ReadRange, TheSizeOfAReadComesFromTheFootersAndCountsTheMinutesANeedKeeps) {
  std::filesystem::create_directories(*key_.dir(store_.root()));
  std::vector<Snapshot> day;
  for (std::uint16_t m = 570; m <= 960; ++m) {
    day.push_back(store::test::bar(kFirst, m, {{5000, 1, 2, kFirst + m % 2}}));
  }
  ASSERT_TRUE(store_.write_range(key_, "SPX", kFirst, kFirst + 2, {kFirst + 30, 570, 960},
                                 kFirst + 2, day));                  // days 2 and 3 empty
  testing_support::damage_day_rows(*store_.day_path(key_, kFirst));  // the footer alone is read
  const auto files = store_.day_files(key_, kFirst, kFirst + 2).value();
  const struct {
    ReadNeed need;
    ReadSize size;
  } cases[] = {
      {{{30, 570, 960}, 0, 0, 1, false}, {1, 391, 391}},
      {{{30, 570, 960}, 0, 0, 5, true}, {1, 79, 79}},     // 570, 575, ..., 960
      {{{30, 600, 900}, 0, 0, 1, false}, {1, 301, 301}},  // narrowed to a shorter session
      {{{30, 540, 1000}, 0, 0, 15, true}, {1, 27, 27}},   // 540 + 15k within 570..960
      // An expiry limit counts the rows kept from the rows themselves; damaged ones
      // cannot be, and count whole, from the footer (the read discards the file).
      {{{0, 570, 960}, 0, 0, 1, false}, {1, 391, 391}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.need.interval_minutes);
    auto size = store_.read_size(files, c.need);
    ASSERT_TRUE(size.has_value()) << platform::json::to_text(size.error());
    EXPECT_EQ(*size, c.size);
  }
  EXPECT_TRUE(std::filesystem::exists(files.front().path));  // sizing discards nothing
}

// Days of the whole surface, as Databento's (40 expiries out to 1521 days, pulled for
// 3660), read for a few DTE: the size counts what the read keeps, bar for bar and quote for
// quote, a small part of the rows on disk. A bar every seventh minute quotes only expiries
// 30 days out or more, so a short limit keeps none of its quotes and drops it.
TEST_F(ReadRange, TheSizeOfAReadNarrowedByExpiryIsWhatTheReadKeeps) {
  std::filesystem::create_directories(*key_.dir(store_.root()));
  constexpr int kDays = 3;
  std::vector<Snapshot> surface;
  std::uint64_t rows = 0;
  for (DayNumber day = kFirst; day < kFirst + kDays; ++day) {
    for (std::uint16_t m = 570; m < 630; ++m) {
      std::vector<engine::market::Quote> quotes;
      for (int e = m % 7 == 0 ? 6 : 0; e < 40; ++e) {
        for (int k = 0; k < 10; ++k) {
          quotes.push_back(
              {4000 + 5.0 * k, 1, 2, day + e * e,
               k % 2 ? engine::types::OptionType::Call : engine::types::OptionType::Put});
        }
      }
      rows += quotes.size();
      surface.push_back(store::test::bar(day, m, std::move(quotes)));
    }
  }
  ASSERT_TRUE(store_.write_range(key_, "SPX", kFirst, kFirst + kDays - 1, {kFirst + 3660, 570, 960},
                                 kFirst + kDays, surface));
  const auto files = store_.day_files(key_, kFirst, kFirst + kDays - 1).value();
  const ReadNeed needs[] = {
      {{0, 570, 960}, 0, 0, 1, false},   // the day's own expiry
      {{9, 580, 620}, 0, 0, 5, true},    // up to 9 DTE, a shorter session, thinned
      {{40, 570, 960}, 0, 0, 1, false},  // every bar keeps its 36-DTE quotes
  };
  for (const ReadNeed& need : needs) {
    SCOPED_TRACE(need.need.max_dte);
    auto read = store_.read_range_at(files, need);
    ASSERT_TRUE(read.has_value()) << platform::json::to_text(read.error());
    ReadSize kept{.files = kDays};
    for (const auto& day : *read) {
      kept.bars += day.size();
      for (const Snapshot& s : day) kept.quotes += s.quotes.size();
    }
    auto size = store_.read_size(files, need);
    ASSERT_TRUE(size.has_value()) << platform::json::to_text(size.error());
    EXPECT_EQ(*size, kept);
    EXPECT_LT(size->quotes * 5, rows);
  }
  // Not narrowed by expiry, the footers say: every row of the session.
  EXPECT_EQ(store_.read_size(files, {{3660, 570, 960}, 0, 0, 1, false}),
            (ReadSize{kDays, kDays * 60, rows}));
}

}  // namespace
}  // namespace store
