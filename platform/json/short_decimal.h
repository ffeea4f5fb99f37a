// The exact conversion of short decimals, shared by the scanners of JSON numbers so that
// every way in reads a number to the same 64-bit value.
//
// A decimal given as its digits (at most 2^53) times a power of ten (at most 22 either
// way) converts with a single multiplication or division: both operands are exact doubles,
// and IEEE arithmetic rounds that one operation correctly, so the result is the correctly
// rounded value of the decimal, the one a full conversion such as std::from_chars gives.
#pragma once

#include <cstdint>

namespace platform::json {

inline constexpr std::uint64_t kMaxShortMantissa = std::uint64_t{1} << 53;
inline constexpr int kMaxShortExponent = 22;

// True when mantissa × 10^exp10 converts exactly here (the limits above).
constexpr bool is_short_decimal(std::uint64_t mantissa, int exp10) {
  return mantissa <= kMaxShortMantissa && exp10 >= -kMaxShortExponent && exp10 <= kMaxShortExponent;
}

// The correctly rounded value of ±mantissa × 10^exp10 (negative zero for "-0").
// REQUIRES: is_short_decimal(mantissa, exp10).
inline double short_decimal(std::uint64_t mantissa, int exp10, bool negative) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  double value = static_cast<double>(mantissa);
  value = exp10 < 0 ? value / kPow10[-exp10] : value * kPow10[exp10];
  return negative ? -value : value;
}

}  // namespace platform::json
