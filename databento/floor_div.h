// Division rounded toward negative infinity, for turning instants before 1970 into days
// and seconds the same way as those after it.
#pragma once

#include <cstdint>

namespace databento {

// REQUIRES: divisor > 0.
constexpr std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return value % divisor < 0 ? quotient - 1 : quotient;
}

// The non-negative remainder that goes with floor_div. REQUIRES: divisor > 0.
constexpr std::int64_t floor_mod(std::int64_t value, std::int64_t divisor) {
  const std::int64_t remainder = value % divisor;
  return remainder < 0 ? remainder + divisor : remainder;
}

}  // namespace databento
