#include "platform/os/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cctype>
#include <fstream>
#include <string>

#include "testing/child_process.h"

namespace platform::os {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;

// The figure in bytes of a "<key> <n> kB" line of a /proc file, 0 when it is not there.
std::uint64_t proc_bytes(const char* file, const std::string& key) {
  std::ifstream in(file);
  for (std::string word; in >> word;) {
    std::uint64_t kib = 0;
    if (word == key && in >> kib) return kib * 1024;
  }
  return 0;
}

TEST(AvailableMemory, IsNoMoreThanTheKernelReckonsFree) {
  const std::uint64_t free = proc_bytes("/proc/meminfo", "MemAvailable:");
  ASSERT_GT(free, 0u) << "no MemAvailable in /proc/meminfo";
  const std::uint64_t available = available_memory();
  EXPECT_GT(available, 0u);
  // Other processes move it meanwhile: a margin of 1 GiB either way.
  EXPECT_LT(available, free + 1024 * kMiB);
}

// An address-space limit counts what the process has mapped already: set 256 MiB above
// it, it leaves about 256 MiB, and nothing once the mappings reach it.
TEST(AvailableMemory, AnAddressSpaceLimitLeavesWhatIsNotMappedYet) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer maps memory of its own, which the limit refuses";
#endif
  const std::string answer = testing_support::in_child([] {
    const std::uint64_t mapped = proc_bytes("/proc/self/status", "VmSize:");
    const rlimit limit{mapped + 256 * kMiB, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit failed");
    const std::uint64_t above = available_memory();
    const rlimit reached{mapped / 2, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &reached) != 0) return std::string("setrlimit failed");
    return std::to_string(above / kMiB) + " " + std::to_string(available_memory());
  });
  const std::size_t space = answer.find(' ');
  ASSERT_TRUE(space != std::string::npos && space > 0 && std::isdigit(answer[0])) << answer;
  const std::uint64_t above_mib = std::stoull(answer.substr(0, space));
  EXPECT_LE(above_mib, 256u) << answer;
  EXPECT_GE(above_mib, 192u) << answer;
  EXPECT_EQ(answer.substr(space + 1), "0");
}

}  // namespace
}  // namespace platform::os
