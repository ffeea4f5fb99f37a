/*
 * Measures peak memory growth by resetting the kernel's peak resident counter, running the body,
 * and reading /proc/self/status before and after.
 */
#include "testing/peak_memory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {
namespace {

// The value of `field` ("VmRSS", "VmHWM") of /proc/self/status in bytes.
std::optional<std::uint64_t> status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon keeps the match to the exact field: "VmRSS:   2048 kB" yields 2048 × 1024 =
    // 2097152 bytes.
    if (!line.starts_with(field + ":")) continue;
    std::istringstream words(line.substr(field.size() + 1));
    std::uint64_t kib = 0;
    if (words >> kib) return kib * 1024;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> peak_growth(const std::function<void()>& body) {
  if (!(std::ofstream("/proc/self/clear_refs") << "5" << std::flush)) return std::nullopt;
  const auto before = status_bytes("VmRSS");
  body();
  const auto peak = status_bytes("VmHWM");
  if (!before || !peak) return std::nullopt;
  // A peak at or below the starting resident size counts as no growth.
  return *peak > *before ? *peak - *before : 0;
}

}  // namespace testing_support
