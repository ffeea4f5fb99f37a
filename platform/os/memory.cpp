#include "platform/os/memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform::os {

namespace {

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// The value in bytes of the line "<key> <n> kB" of a /proc file such as /proc/meminfo.
std::optional<std::uint64_t> kib_entry(const char* file, std::string_view key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(key)) continue;
    const std::size_t digits = line.find_first_of("0123456789", key.size());
    if (digits == std::string::npos) return std::nullopt;
    const auto kib = number(std::string_view(line).substr(digits));
    if (!kib) return std::nullopt;
    return *kib * 1024;
  }
  return std::nullopt;
}

// The number a cgroup file holds alone ("max", for no limit, is none).
std::optional<std::uint64_t> file_number(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text)) return std::nullopt;
  return number(text);
}

std::uint64_t left_below(std::uint64_t limit, std::uint64_t used) {
  return limit > used ? limit - used : 0;
}

std::uint64_t address_space_left() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kNoMemoryBound;
  }
  const auto mapped = kib_entry("/proc/self/status", "VmSize:");
  return left_below(limit.rlim_cur, mapped.value_or(0));
}

// The tightest memory.max - memory.current from this process's cgroup up to the root.
std::uint64_t cgroup_left() {
  const std::filesystem::path root = "/sys/fs/cgroup";
  std::ifstream in("/proc/self/cgroup");
  std::string own;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("0::")) own = line.substr(3);
  }
  if (own.empty()) return kNoMemoryBound;
  // The root's own files, where a namespace makes it the process's group, and each level
  // below it down to the process's group.
  std::vector<std::filesystem::path> groups = {root};
  for (const std::filesystem::path& part : std::filesystem::path(own).relative_path()) {
    if (!part.empty()) groups.push_back(groups.back() / part);
  }
  std::uint64_t left = kNoMemoryBound;
  for (const std::filesystem::path& group : groups) {
    const auto max = file_number(group / "memory.max");
    const auto current = file_number(group / "memory.current");
    if (max && current) left = std::min(left, left_below(*max, *current));
  }
  return left;
}

}  // namespace

std::uint64_t available_memory() {
  std::uint64_t left = kib_entry("/proc/meminfo", "MemAvailable:").value_or(kNoMemoryBound);
  left = std::min(left, address_space_left());
  return std::min(left, cgroup_left());
}

void return_free_memory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace platform::os
