// Loads of windows far wider than any cache, through the command handler: 0001-01-01 to
// 9999-12-31 and the whole range of day numbers, -2^31 to 2^31 - 1, from the cache alone
// and from Databento without a key (testing/with-keyring gives each test a private keyring
// holding none). Three days are cached. Each gets the answer of a window with days
// missing, counting them as for any window, and costs what the cache holds, not the
// window's length: the load is made in a child process (a fork of this one, which runs
// no other thread), whose peak resident memory may grow by at most 64 MiB.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "app/commands/handler.h"
#include "engine/market/calendar.h"
#include "store/store.h"
#include "testing/child_process.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using engine::market::DayNumber;
using engine::market::days_from_civil;

constexpr long kAllowedGrowthKib = 64 * 1024;
const DayNumber kMar7 = days_from_civil(2024, 3, 7);

long peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// March 7 to 9 in the 1-minute series, covering every expiry a Databento pull keeps.
void seed(const std::filesystem::path& root) {
  const store::Store store(root);
  const store::SeriesKey key{"SPXW", 1};
  std::filesystem::create_directories(*key.dir(root));
  for (DayNumber day = kMar7; day < kMar7 + 3; ++day) {
    engine::market::Snapshot bar{.quotes = {{4500, 1, 1.25, day, engine::types::OptionType::Call}},
                                 .time = {day, 570},
                                 .spot = 4500};
    if (!store.write_range(key, "SPX", day, day, {day + 3660, 570, 960}, day, {&bar, 1})) {
      std::abort();
    }
  }
}

std::string request(std::int64_t first, std::int64_t last) {
  return R"({"option_root":"SPXW","underlying":{"kind":"index","symbol":"SPX"},"start":)" +
         std::to_string(first) + R"(,"end":)" + std::to_string(last) +
         R"(,"max_dte":2,"interval_minutes":30,"session_start_minute":570,)"
         R"("session_end_minute":960,"rate":0.05,"dividend_yield":0.01})";
}

// The answer of a load of first..last from `source`, and how much it grew the peak RSS, as
// "<answer json> <KiB>", from a child process of its own.
std::string load_in_child(const std::string& source, std::int64_t first, std::int64_t last) {
  return testing_support::in_child([&] {
    const testing_support::TempDir dir;
    seed(dir.path());
    AppState state(dir.path());
    testing_support::ScriptedSaveDialog dialog;
    Handler handler(state, dialog);
    testing_support::TestHost host([&](platform::ipc::Request& r) { return handler.handle(r); });
    const std::uint64_t channel = host.page()->open_channel();
    const long before = peak_kib();
    auto call = host.send("load_chain", R"({"source":)" + source + R"(,"request":)" +
                                            request(first, last) + R"(,"onProgress":)" +
                                            testing_support::TestPage::channel_argument(channel) +
                                            "}");
    auto answer = call->wait();
    const long grown = peak_kib() - before;
    return (answer ? answer->json : std::string("no answer")) + " " + std::to_string(grown);
  });
}

std::string no_key(std::uint64_t days) {
  return R"({"detail":{"detail":"no Databento API key is saved on this machine, and )" +
         std::to_string(days) +
         R"( days of this window are not in the cache","error":"request"},"error":"databento"})";
}

TEST(WideWindows, AreAnsweredAsAnyWindowWithinBoundedMemory) {
  const std::int64_t year_1 = days_from_civil(1, 1, 1);
  const std::int64_t year_9999 = days_from_civil(9999, 12, 31);
  const std::int64_t lowest = std::numeric_limits<DayNumber>::min();
  const std::int64_t highest = std::numeric_limits<DayNumber>::max();
  ASSERT_EQ(year_9999 - year_1 + 1, 3'652'059);
  const struct Case {
    const char* source;
    std::int64_t first, last;
    std::string answer;
  } cases[] = {
      {R"({"vendor":"cache"})", year_1, year_9999, R"({"error":"no_source"})"},
      {R"({"vendor":"databento"})", year_1, year_9999, no_key(3'652'059 - 3)},
      {R"({"vendor":"cache"})", lowest, highest, R"({"error":"no_source"})"},
      {R"({"vendor":"databento"})", lowest, highest, no_key((std::uint64_t{1} << 32) - 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.first) + ".." +
                 std::to_string(c.last));
    const std::string measured = load_in_child(c.source, c.first, c.last);
    const std::size_t space = measured.rfind(' ');
    ASSERT_NE(space, std::string::npos) << measured;
    EXPECT_EQ(measured.substr(0, space), c.answer);
    EXPECT_LT(std::stol(measured.substr(space + 1)), kAllowedGrowthKib) << measured;
  }
}

}  // namespace
}  // namespace quandrel_lib
