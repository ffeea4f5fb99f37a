// Reading the cache when memory runs short: whatever allocation fails, the answer is the
// day whole or the `memory` error, never `format`, and no file is touched. One allocation
// refused at every point of a day's read, in turn; and whole windows read in child
// processes whose address space is limited below what the read needs.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/json/json.h"
#include "platform/pool/pool.h"
#include "store/day/write_day.h"
#include "store/read_day.h"
#include "store/store.h"
#include "store/test_days.h"
#include "testing/child_process.h"
#include "testing/failing_allocation/failing_allocation.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

namespace fs = std::filesystem;
using engine::market::DayNumber;
using engine::market::Snapshot;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr DayNumber kDay = 19782;  // 2024-02-29
const SeriesKey kSeries{"SPXW", 1};
const ReadNeed kNeed{
    .need = {.max_dte = 7, .session_start_minute = 570, .session_end_minute = 960}};

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files of a folder, each with its size and a hash of its bytes.
std::map<std::string, std::string> files_in(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string bytes = bytes_of(entry.path());
    files[entry.path().filename().string()] = std::to_string(bytes.size()) + " bytes, hash " +
                                              std::to_string(std::hash<std::string>{}(bytes));
  }
  return files;
}

// What a read answered, in short: "whole" for the days as written, the error's kind (with
// its JSON form when it is not `memory`), or what else came back.
std::string answer_text(const std::expected<std::vector<std::vector<Snapshot>>, StoreError>& read,
                        const std::vector<std::vector<Snapshot>>& want) {
  if (!read) {
    if (std::holds_alternative<MemoryError>(read.error())) return "memory";
    return "error " + platform::json::to_text(read.error());
  }
  if (read->size() != want.size()) return "days " + std::to_string(read->size());
  for (std::size_t d = 0; d < want.size(); ++d) {
    const std::string difference = test::first_difference((*read)[d], want[d]);
    if (!difference.empty()) return "day " + std::to_string(d) + ": " + difference;
  }
  return "whole";
}

class ReadMemory : public ::testing::Test {
 protected:
  // Writes `count` days of `bars` bars from kDay with the day writer (no pool: the tests
  // that fork start the pool in their children only), and answers them as read back.
  std::vector<std::vector<Snapshot>> write_days(int count, int bars, int contracts,
                                                const platform::parquet::WriteOptions& layout) {
    const fs::path dir = *kSeries.dir(dir_.path());
    fs::create_directories(dir);
    std::vector<std::vector<Snapshot>> days;
    for (int d = 0; d < count; ++d) {
      const DayNumber day = kDay + d;
      std::vector<Snapshot> snapshots =
          test::random_day(day, bars, contracts, static_cast<std::uint32_t>(40 + d));
      std::ranges::sort(snapshots, {}, [](const Snapshot& s) { return s.time.minute_et; });
      auto meta = test::meta_for(snapshots, day, {day + 7, 570, 960});
      meta.option_root = kSeries.option_root;
      auto written = day::write_day(*store_.day_path(kSeries, day), std::move(meta),
                                    test::refs(snapshots), layout);
      EXPECT_TRUE(written) << platform::json::to_text(written.error());
      days.push_back(test::as_read_back(std::move(snapshots)));
    }
    return days;
  }

  testing_support::TempDir dir_;
  const Store store_{dir_.path()};
};

// Every allocation of a day's read refused in turn, from the footer's to the last quote
// list's: each read answers the day whole or `memory` for its file, and the file stays as
// it was. Small row groups and pages make the read allocate all along the file.
TEST_F(ReadMemory, AnyAllocationThatFailsIsMemoryAndTheDayStays) {
  const auto want = write_days(1, 40, 30, {.row_group_rows = 300, .page_bytes = 512});
  const fs::path path = *store_.day_path(kSeries, kDay);
  const std::string bytes = bytes_of(path);
  const std::string memory = platform::json::to_text(StoreError::memory(path, "out of memory"));
  std::set<std::string> causes;
  std::size_t served = 0;
  for (;; ++served) {
    std::expected<std::vector<Snapshot>, StoreError> read;
    bool refused = false;
    {
      const testing_support::FailingAllocation fail(served);
      read = read_day(kDay, path, kNeed);
      refused = fail.refused();
    }
    if (!refused) {
      ASSERT_TRUE(read) << platform::json::to_text(read.error());
      EXPECT_EQ(test::first_difference(*read, want[0]), "");
      break;
    }
    if (read) {
      EXPECT_EQ(test::first_difference(*read, want[0]), "") << "refused allocation " << served;
    } else {
      ASSERT_TRUE(std::holds_alternative<MemoryError>(read.error()))
          << "refused allocation " << served << ": " << platform::json::to_text(read.error());
      const auto& e = std::get<MemoryError>(read.error());
      EXPECT_EQ(e.path, path_text(path));
      causes.insert(e.cause);
    }
    ASSERT_TRUE(bytes_of(path) == bytes) << "refused allocation " << served << ": the file changed";
  }
  EXPECT_GT(served, 50u) << "the read allocated less than a day's read does";
  EXPECT_EQ(causes, std::set<std::string>{"out of memory"});
  EXPECT_EQ(files_in(path.parent_path()).size(), 1u);
}

// Every allocation of a listing and of the usage report refused in turn (both run on the
// caller's thread): each answers as with memory enough, or `memory`, and no file changes.
TEST_F(ReadMemory, ListingsAndUsageShortOfMemoryAreMemoryAndTheDaysStay) {
  write_days(3, 10, 8, {});
  const fs::path dir = *kSeries.dir(dir_.path());
  const auto files = files_in(dir);
  // An error as "memory" for its kind, any other as its JSON form.
  const auto error_text = [](const StoreError& e) {
    return std::holds_alternative<MemoryError>(e) ? "memory" : platform::json::to_text(e);
  };
  // Each ask runs under the refusal and is told after it, since telling allocates.
  std::expected<std::vector<DayPath>, StoreError> days;
  std::expected<std::vector<SeriesUsage>, StoreError> usage;
  struct Ask {
    std::function<void()> run;
    std::function<std::string()> text;
  };
  const std::map<std::string, Ask> asks{
      {"day_files",
       {[&] { days = store_.day_files(kSeries, kDay - 1, kDay + 5); },
        [&] { return days ? std::to_string(days->size()) + " days" : error_text(days.error()); }}},
      {"usage",
       {[&] { usage = store_.usage(); },
        [&] { return usage ? platform::json::to_text(*usage) : error_text(usage.error()); }}}};
  for (const auto& [name, ask] : asks) {
    ask.run();
    const std::string whole = ask.text();
    std::size_t served = 0;
    std::size_t memory = 0;
    for (;; ++served) {
      std::string answer;
      bool refused = false;
      {
        const testing_support::FailingAllocation fail(served);
        ask.run();
        refused = fail.refused();
      }
      answer = ask.text();
      if (!refused) break;
      EXPECT_TRUE(answer == whole || answer == "memory")
          << name << ", refused allocation " << served << ": " << answer;
      ASSERT_EQ(files_in(dir), files) << name << ", refused allocation " << served;
      if (answer == "memory") ++memory;
    }
    EXPECT_GT(served, 3u) << name;
    EXPECT_GT(memory, 0u) << name;
  }
}

// Whole windows read back in child processes whose address space is held to a part of what
// the read needs (several days at once, on two workers): every answer is the window whole
// or `memory`, never `format`, and every file stays as it was. The children's allocator
// keeps one arena, so the address space follows what the read allocates.
TEST_F(ReadMemory, AWindowReadShortOfAddressSpaceIsMemoryAndEveryFileStays) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
  }
  const auto want = write_days(6, 120, 60, {});
  const fs::path dir = *kSeries.dir(dir_.path());
  const auto files = files_in(dir);
  ASSERT_EQ(files.size(), 6u);

  // In a child: the read with the address space held to `extra` bytes above what the
  // process has mapped once the pool's workers are up (no limit when `extra` is negative),
  // answering what came back and, with no limit, the bytes the read mapped at its peak.
  const auto read_within = [&](long long extra) {
    return testing_support::in_child([&]() -> std::string {
      ::mallopt(M_ARENA_MAX, 1);
      tbb::task_arena arena(2);
      arena.execute([] {
        (void)platform::pool::map_range(64, [](std::size_t) -> std::expected<int, int> {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return 0;
        });
      });
      const auto mapped = [](const char* field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
          if (line.starts_with(field)) return std::stoll(line.substr(line.find(':') + 1)) * 1024;
        }
        return 0LL;
      };
      const long long base = mapped("VmSize:");
      if (extra >= 0) {
        const rlimit limit{static_cast<rlim_t>(base + extra), static_cast<rlim_t>(base + extra)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return "no limit";
      }
      std::string answer;
      try {
        answer = arena.execute([&] {
          auto missing = store_.missing_ranges(kSeries, kNeed.need, kDay, kDay + 5);
          if (!missing) {
            if (std::holds_alternative<MemoryError>(missing.error())) return std::string("memory");
            return "error " + platform::json::to_text(missing.error());
          }
          if (!missing->empty()) return std::string("days missing");
          auto paths = store_.day_files(kSeries, kDay, kDay + 5);
          if (!paths) return "error " + platform::json::to_text(paths.error());
          return answer_text(store_.read_range_at(*paths, kNeed), want);
        });
      } catch (const std::exception& e) {
        answer = std::string("exception ") + e.what();
      }
      if (extra < 0) answer += " " + std::to_string(mapped("VmPeak:") - base);
      return answer;
    });
  };

  const std::string unlimited = read_within(-1);
  ASSERT_TRUE(unlimited.starts_with("whole ")) << unlimited;
  const long long need = std::stoll(unlimited.substr(6));
  ASSERT_GT(need, 1 << 20) << "the read maps less than a window's read does";

  std::map<std::string, int> answers;
  for (int percent = 0; percent <= 120; percent += 8) {
    const std::string answer = read_within(need * percent / 100);
    EXPECT_TRUE(answer == "whole" || answer == "memory") << percent << "%: " << answer;
    ++answers[answer];
    ASSERT_EQ(files_in(dir), files) << percent << "%: a file changed";
  }
  EXPECT_GT(answers["memory"], 0);
}

}  // namespace
}  // namespace store
