// One cache shared by several programs: processes that store the same day at once, and one
// that reads it meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "store/day/day_file.h"
#include "store/day/temporary_file.h"
#include "store/day/write_day.h"
#include "store/store.h"
#include "store/test_days.h"
#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

namespace fs = std::filesystem;
using engine::market::DayNumber;
using engine::market::Snapshot;

constexpr DayNumber kDay = 19782;  // 2024-02-29
const SeriesKey kSeries{"SPXW", 1};
const Coverage kCoverage{kDay + 7, 570, 960};
const ReadNeed kNeed{
    .need = {.max_dte = 7, .session_start_minute = 570, .session_end_minute = 960}};

// Two processes store the same day 200 times each, each its own version of the day, while a
// third reads the day 400 times: no write fails, every read is one version whole, and no
// temporary file is left. (With one temporary name per day, writers renamed each other's
// half-written files into place and removed each other's files from under them.)
TEST(SharedDay, TwoProcessesStoringADayEachSucceedAndEveryReadIsWhole) {
  const testing_support::TempDir dir;
  const Store store(dir.path());
  const fs::path series = *kSeries.dir(dir.path());
  fs::create_directories(series);
  const std::vector<Snapshot> versions[] = {test::random_day(kDay, 60, 40, 7),
                                            test::random_day(kDay, 45, 40, 8)};
  const std::vector<Snapshot> read_back[] = {test::as_read_back(versions[0]),
                                             test::as_read_back(versions[1])};
  // The day is there before the readers start. Written without the pool, so that the
  // children, forks of this process, start theirs afresh.
  {
    std::vector<Snapshot> sorted = read_back[0];
    auto meta = test::meta_for(sorted, kDay, kCoverage);
    meta.option_root = kSeries.option_root;
    ASSERT_TRUE(
        day::write_day(*store.day_path(kSeries, kDay), std::move(meta), test::refs(sorted)));
  }

  std::vector<std::function<std::string()>> processes;
  for (const std::vector<Snapshot>& version : versions) {
    processes.push_back([&] {
      int failed = 0;
      std::string first;
      for (int i = 0; i < 200; ++i) {
        auto written = store.write_range(kSeries, "SPX", kDay, kDay, kCoverage, kDay, version);
        if (written) continue;
        if (failed++ == 0) first = " (" + platform::json::to_text(written.error()) + ")";
      }
      return std::to_string(failed) + " writes failed" + first;
    });
  }
  processes.push_back([&] {
    int torn = 0;
    std::string first;
    for (int i = 0; i < 400; ++i) {
      const DayPath day{kDay, *store.day_path(kSeries, kDay)};
      auto read = store.read_range_at({&day, 1}, kNeed);
      std::string why;
      if (!read) {
        why = platform::json::to_text(read.error());
      } else if (!test::first_difference(read->front(), read_back[0]).empty() &&
                 !test::first_difference(read->front(), read_back[1]).empty()) {
        why = std::to_string(read->front().size()) + " bars";
      }
      if (!why.empty() && torn++ == 0) first = " (" + why + ")";
    }
    return std::to_string(torn) + " reads not whole" + first;
  });
  EXPECT_EQ(testing_support::in_children(processes),
            (std::vector<std::string>{"0 writes failed", "0 writes failed", "0 reads not whole"}));

  std::size_t temporaries = 0;
  for (const auto& entry : fs::directory_iterator(series)) {
    temporaries +=
        day::temporary_stem(entry.path().filename().string(), day::kWritingExtension).has_value();
  }
  EXPECT_EQ(temporaries, 0u);
  auto last = day::open(*store.day_path(kSeries, kDay));
  ASSERT_TRUE(last && *last);
  EXPECT_TRUE((*last)->meta.bars == read_back[0].size() ||
              (*last)->meta.bars == read_back[1].size());
}

}  // namespace
}  // namespace store
