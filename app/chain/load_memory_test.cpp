// What a chain load costs in memory, measured from /proc through the command handler over
// a real cache written by the store's own writer: under an address-space limit a window
// that cannot fit is refused before it is read, and one let through fails its read-back as
// memory, every file as it was either way; the resident size a load adds is what
// chain_bytes reckons; and a second load of the same window leaves the resident size where
// the first did, the replaced chain's memory handed back.
//
// The sanitizers keep freed memory and reserve address space of their own, so these
// figures mean nothing under them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tbb/global_control.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands/handler.h"
#include "app/loading/chain_memory.h"
#include "app/loading/load_through_cache.h"
#include "engine/market/calendar.h"
#include "platform/json/json.h"
#include "platform/os/memory.h"
#include "store/store.h"
#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using engine::market::DayNumber;

const DayNumber kFirst = engine::market::days_from_civil(2024, 3, 4);
constexpr std::uint64_t kMiB = 1 << 20;
// The window of both tests: 24 days of 391 bars of 800 quotes, about 230 MB in memory.
constexpr std::uint64_t kDays = 24, kContracts = 800;

// `days` days of SPXW from kFirst on, a bar a minute from 09:30 to 16:00, each quoting
// `contracts` contracts (strikes 5 apart, both rights, over two expiries).
void seed(const std::filesystem::path& root, std::uint64_t days, std::uint64_t contracts) {
  const store::Store store(root);
  const store::SeriesKey key{"SPXW", 1};
  std::filesystem::create_directories(*key.dir(root));
  for (std::uint64_t d = 0; d < days; ++d) {
    const DayNumber day = kFirst + static_cast<DayNumber>(d);
    std::vector<engine::market::Snapshot> bars;
    for (std::uint16_t minute = 570; minute <= 960; ++minute) {
      engine::market::Snapshot& bar = bars.emplace_back();
      bar.time = {day, minute};
      bar.spot = 5000 + minute % 7;
      for (std::uint64_t c = 0; c < contracts; ++c) {
        const double bid = 0.05 * ((c * 7 + minute) % 400);
        bar.quotes.push_back({.strike = 4000 + 5.0 * (c / 4),
                              .bid = bid,
                              .ask = bid + 0.1,
                              .expiry = day + static_cast<DayNumber>(c % 2),
                              .right = c % 4 < 2 ? engine::types::OptionType::Put
                                                 : engine::types::OptionType::Call});
      }
    }
    if (!store.write_range(key, "SPX", day, day, {day + 30, 570, 960}, day, bars)) std::abort();
  }
}

std::string request(std::uint64_t days, int session_end = 960) {
  return R"({"option_root":"SPXW","underlying":{"kind":"index","symbol":"SPX"},"start":)" +
         std::to_string(kFirst) + R"(,"end":)" +
         std::to_string(kFirst + static_cast<DayNumber>(days) - 1) +
         R"(,"max_dte":30,"interval_minutes":1,"session_start_minute":570,)"
         R"("session_end_minute":)" +
         std::to_string(session_end) + R"(,"rate":0.05,"dividend_yield":0.01})";
}

// A figure of /proc/self/status in bytes ("VmRSS:", "VmSize:").
std::uint64_t status_bytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string word; status >> word;) {
    std::uint64_t kib = 0;
    if (word == key && status >> kib) return kib * 1024;
  }
  return 0;
}

// The files below `dir` with their bytes.
std::map<std::filesystem::path, std::string> files_below(const std::filesystem::path& dir) {
  std::map<std::filesystem::path, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      files[entry.path()] = testing_support::read_file_text(entry.path());
  }
  return files;
}

// A handler over a cache, loading from it alone.
struct CacheHandler {
  explicit CacheHandler(const std::filesystem::path& root) : state(root) {}

  testing_support::IpcAnswer load(const std::string& window) {
    const std::uint64_t channel = host.page()->open_channel();
    auto call = host.send(
        "load_chain", R"({"source":{"vendor":"cache"},"request":)" + window + R"(,"onProgress":)" +
                          testing_support::TestPage::channel_argument(channel) + "}");
    auto answer = call->wait();
    return answer ? *answer : testing_support::IpcAnswer{false, "no answer"};
  }

  AppState state;
  testing_support::ScriptedSaveDialog dialog;
  Handler handler{state, dialog};
  testing_support::TestHost host{[this](platform::ipc::Request& r) { return handler.handle(r); }};
};

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

// Limits this process's address space to what it has mapped and 96 MiB more: room for a
// few threads' stacks and a small part of the window.
bool limit_address_space() {
  const rlimit limit{status_bytes("VmSize:") + 96 * kMiB, RLIM_INFINITY};
  return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// `answer`, a child's load answer followed by " kept" when every file stayed, is the memory
// error with the window's size.
void expect_memory_error_with_every_file_kept(const std::string& answer) {
  EXPECT_TRUE(answer.starts_with(R"({"detail":{"available_bytes":)")) << answer;
  EXPECT_NE(answer.find(R"(,"needed_bytes":)" +
                        std::to_string(chain_bytes(kDays * 391 * kContracts, kDays * 391)) +
                        R"(},"error":"memory"} kept)"),
            std::string::npos)
      << answer;
}

// First in this file, so that its child is forked before this process runs any pool.
TEST(LoadMemory, UnderAnAddressSpaceLimitAWindowTooLargeIsRefusedAndEveryFileStays) {
  if (sanitized()) GTEST_SKIP() << "the sanitizers reserve address space of their own";
  const std::string answer = testing_support::in_child([] {
    // The data-parallel pool starts its threads as work comes; none may have to start under
    // the limit, so the jobs run on their callers' threads alone.
    const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
    const testing_support::TempDir dir;
    seed(dir.path(), kDays, kContracts);
    const auto before = files_below(dir.path());
    CacheHandler cache(dir.path());
    // Its threads started (their stacks mapped) before the limit: a few bars a day.
    if (!cache.load(request(kDays, 571)).resolved) return std::string("the small load failed");
    if (!limit_address_space()) return std::string("setrlimit failed");
    const testing_support::IpcAnswer refused = cache.load(request(kDays));
    const bool kept = files_below(dir.path()) == before;
    return refused.json + (kept ? " kept" : " changed");
  });
  expect_memory_error_with_every_file_kept(answer);
}

// A window the memory reading lets through, read back under an address-space limit it
// cannot fit: the allocation that fails inside a day's read (libzstd, the Parquet reader,
// the snapshots) is the memory error with the window's size, never a damaged day, and every
// file stays. Its own process, forked before any pool runs, as the test above.
TEST(LoadMemory, AnAllocationThatFailsInTheReadBackIsMemoryAndEveryFileStays) {
  if (sanitized()) GTEST_SKIP() << "the sanitizers reserve address space of their own";
  const std::string answer = testing_support::in_child([] {
    const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
    const testing_support::TempDir dir;
    seed(dir.path(), kDays, kContracts);
    const auto before = files_below(dir.path());
    const store::Store store(dir.path());
    std::mutex load_lock;
    std::atomic<bool> cancel = false;
    const LoadSystem plenty{.available_memory = [] { return std::uint64_t{1} << 40; }};
    auto window = platform::json::from_text<feed::ChainRequest>(request(kDays));
    if (!window) return std::string("the request does not read");
    if (!limit_address_space()) return std::string("setrlimit failed");
    auto loaded = load_through_cache(nullptr, *window, store, load_lock, cancel, {}, plenty);
    const bool kept = files_below(dir.path()) == before;
    if (loaded) return std::string("loaded whole");
    return platform::json::to_text(to_wire(loaded.error())) + (kept ? " kept" : " changed");
  });
  expect_memory_error_with_every_file_kept(answer);
}

// The window loaded twice: the first load adds what chain_bytes reckons, and
// the second, which reads the window anew beside the loaded chain and then replaces it,
// leaves the resident size about where the first left it.
TEST(LoadMemory, ASecondLoadOfAWindowLeavesTheResidentSizeOfOneChain) {
  if (sanitized()) GTEST_SKIP() << "the sanitizers keep freed memory";
  const testing_support::TempDir dir;
  seed(dir.path(), kDays, kContracts);
  CacheHandler cache(dir.path());
  // Every reading thread's buffers made, and what the seeding freed handed back.
  ASSERT_TRUE(cache.load(request(kDays, 571)).resolved);
  platform::os::return_free_memory();
  const std::uint64_t base = status_bytes("VmRSS:");

  ASSERT_TRUE(cache.load(request(kDays)).resolved);
  const std::uint64_t first = status_bytes("VmRSS:") - base;
  ASSERT_TRUE(cache.load(request(kDays)).resolved);
  const std::uint64_t second = status_bytes("VmRSS:") - base;

  const std::uint64_t reckoned = chain_bytes(kDays * 391 * kContracts, kDays * 391);
  EXPECT_GT(reckoned, first * 9 / 10)
      << first / kMiB << " MiB added, " << reckoned / kMiB << " MiB reckoned";
  EXPECT_LT(reckoned, first * 12 / 10)
      << first / kMiB << " MiB added, " << reckoned / kMiB << " MiB reckoned";
  EXPECT_LT(second, first * 3 / 2)
      << first / kMiB << " MiB after the first load, " << second / kMiB << " MiB after the second";
}

}  // namespace
}  // namespace quandrel_lib
