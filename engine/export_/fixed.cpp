#include "engine/export_/fixed.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

namespace engine::export_ {
namespace {

constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

constexpr std::uint64_t kTens[] = {1U,
                                   10U,
                                   100U,
                                   1000U,
                                   10000U,
                                   100000U,
                                   1000000U,
                                   10000000U,
                                   100000000U,
                                   1000000000U,
                                   10000000000U,
                                   100000000000U,
                                   1000000000000U,
                                   10000000000000U,
                                   100000000000000U,
                                   1000000000000000U};

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void write_pair(std::uint64_t below_100, char* out) { std::memcpy(out, kPairs + 2 * below_100, 2); }

// The four decimal digits of every number below 10^4, as the numbers 0 to 9 in the bytes
// of an entry, the first digit in the lowest byte (40 KiB).
constexpr auto kFourDigits = [] {
  std::array<std::uint32_t, 10000> table{};
  for (std::uint32_t i = 0; i < 10000; ++i) {
    table[i] = i / 1000 | (i / 100 % 10) << 8 | (i / 10 % 10) << 16 | (i % 10) << 24;
  }
  return table;
}();

// The eight decimal digits of `value` (below 10^8), zero-padded, as the numbers 0 to 9 in
// the bytes of the result, the first digit in the lowest byte.
[[gnu::always_inline]] inline std::uint64_t digits8(std::uint64_t value) {
  return kFourDigits[value / 10000] | std::uint64_t{kFourDigits[value % 10000]} << 32;
}

constexpr std::uint64_t kZeros = 0x3030303030303030U;  // '0' in every byte

// Writes `value` as exactly `width` digits, zero-padded, from the right.
void write_padded(std::uint64_t value, int width, char* out) {
  char* p = out + width;
  for (; width >= 2; width -= 2) {
    p -= 2;
    write_pair(value % 100, p);
    value /= 100;
  }
  if (width == 1) *--p = static_cast<char>('0' + value % 10);
}

// `value` * 10^decimals rounded to the nearest whole number, ties to even, from the exact
// value of the product; false when that magnitude reaches 2^52 (NaN and infinities too).
bool scale_exactly(double value, int decimals, std::uint64_t& units) {
  const double p = kPowers[decimals];
  const double s = value * p;
  if (!(std::fabs(s) < 0x1p52)) return false;
  // Below 2^52 every half is representable, and adding and taking away 2^52 rounds s to
  // the nearest whole number, ties to even, as nearbyint does in the default rounding
  // mode. s - r is then exact, and s is a multiple of its ulp, so only a product that
  // rounded onto an exact half can lie on the wrong side of it: the exact product's
  // residual, from a fused multiply-add, decides.
  const double shift = std::copysign(0x1p52, s);
  double r = (s + shift) - shift;
  const double f = s - r;
  if (std::fabs(f) == 0.5) [[unlikely]] {
    const double residual = std::fma(value, p, -s);  // value * p - s, exactly
    if (residual != 0 && (residual > 0) == (f > 0)) r += f > 0 ? 1 : -1;
  }
  units = static_cast<std::uint64_t>(std::fabs(r));
  return true;
}

}  // namespace

char* write_count(std::uint64_t value, char* out) {
  if (value >= 100000000) {
    out = write_count(value / 100000000, out);
    const std::uint64_t text = digits8(value % 100000000) + kZeros;
    std::memcpy(out, &text, 8);
    return out + 8;
  }
  // The leading zero digits are the low zero bytes; shifted out, the rest is the text,
  // followed by zeros past its end within the room.
  const std::uint64_t digits = digits8(value);
  const int leading = value == 0 ? 7 : std::countr_zero(digits) / 8;
  const std::uint64_t text = (digits >> (8 * leading)) + kZeros;
  std::memcpy(out, &text, 8);
  return out + 8 - leading;
}

namespace {

// Writes `units` with a point before its last `decimals` digits (1 to 7), with at least
// one digit before the point.
char* write_point_digits(std::uint64_t units, int decimals, char* out) {
  std::uint64_t digits;
  int leading;  // the zero digits that are shifted away
  if (units >= 100000000) {
    out = write_count(units / 100000000, out);
    digits = digits8(units % 100000000);
    leading = 0;
  } else {
    digits = digits8(units);
    leading = units == 0 ? 8 : std::countr_zero(digits) / 8;
    leading = std::min(leading, 7 - decimals);
  }
  const std::uint64_t whole = (digits >> (8 * leading)) + kZeros;
  std::memcpy(out, &whole, 8);
  out += 8 - decimals - leading;
  *out++ = '.';
  const std::uint64_t fraction = (digits >> (8 * (8 - decimals))) + kZeros;
  std::memcpy(out, &fraction, 8);
  return out + decimals;
}

}  // namespace

namespace {

// The values write_fixed does not convert itself: NaN, the infinities, and those whose
// scaled magnitude reaches 2^52. Out of line, so that the usual case needs no stack.
[[gnu::noinline]] char* write_rare(double value, int decimals, char* out) {
  if (std::isnan(value)) return std::strcpy(out, "NaN") + 3;
  if (std::isinf(value)) {
    return value < 0 ? std::strcpy(out, "-inf") + 4 : std::strcpy(out, "inf") + 3;
  }
  return std::to_chars(out, out + kMaxFixedLength, value, std::chars_format::fixed, decimals).ptr;
}

}  // namespace

char* write_fixed(double value, int decimals, char* out) {
  assert(decimals >= 0 && decimals <= 15);
  std::uint64_t units = 0;
  if (!scale_exactly(value, decimals, units)) [[unlikely]] {
    return write_rare(value, decimals, out);
  }
  // A negative value keeps its sign even when it rounds to zero.
  if (std::signbit(value)) *out++ = '-';
  if (decimals == 0) return write_count(units, out);
  if (decimals <= 7) return write_point_digits(units, decimals, out);
  const std::uint64_t whole = units / kTens[decimals];
  out = write_count(whole, out);
  *out++ = '.';
  write_padded(units - whole * kTens[decimals], decimals, out);
  return out + decimals;
}

void append_fixed(double value, int decimals, std::string& out) {
  char buffer[kMaxFixedLength];
  out.append(buffer, static_cast<std::size_t>(write_fixed(value, decimals, buffer) - buffer));
}

std::string fixed(double value, int decimals) {
  std::string out;
  append_fixed(value, decimals, out);
  return out;
}

}  // namespace engine::export_
