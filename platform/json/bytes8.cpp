/*
 * Reads a digit run of any length, a word at a time while eight bytes remain and then byte by
 * byte, keeping the value of its first 19 digits.
 */
#include "platform/json/bytes8.h"

#include <algorithm>

namespace platform::json::bytes8 {

std::size_t read_long_digits(const char* p, const char* end, std::uint64_t& value) {
  const char* const start = p;
  std::uint64_t v = 0;
  while (end - p >= 8) {
    const std::uint64_t x = load(p);
    const std::uint64_t stops = non_digits(x);
    const int n = stops ? first(stops) : 8;
    const auto kept = static_cast<std::size_t>(p - start);
    // Digits past the 19th count in the length but not in v, so v cannot overflow: with 16 digits
    // kept and n = 8, take is 3.
    if (n > 0 && kept < kExactDigits) {
      const int take = static_cast<int>(std::min<std::size_t>(n, kExactDigits - kept));
      v = v * kPowersOfTen[take] + value_of_digits(x, take);
    }
    p += n;
    if (n < 8) {
      value = v;
      return static_cast<std::size_t>(p - start);
    }
  }
  for (; p != end && *p >= '0' && *p <= '9'; ++p) {
    if (static_cast<std::size_t>(p - start) < kExactDigits) v = v * 10 + unsigned(*p - '0');
  }
  value = v;
  return static_cast<std::size_t>(p - start);
}

}  // namespace platform::json::bytes8
