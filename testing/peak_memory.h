// The peak memory a piece of a test costs, for tests that a reader of outside files stays
// in bounded memory whatever the file's size.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace testing_support {

// How far this process's peak resident memory (VmHWM) rose above its resident memory
// (VmRSS) while `body` ran, in bytes. The peak is reset first (/proc/self/clear_refs), so
// what the process used before does not count. Nothing when the system offers neither.
// Other threads' memory counts too: run it where no other thread allocates much.
std::optional<std::uint64_t> peak_growth(const std::function<void()>& body);

}  // namespace testing_support
