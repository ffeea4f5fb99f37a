// Eight bytes at a time: the word tests that the JSON text scanners share (the text cursor,
// its quick array-of-numbers scan, and the vendors' quick line readers).
//
// JSON text is mostly runs of plain string bytes and of digits. Testing a word of eight
// bytes at once finds where such a run ends with one branch instead of one per byte, and
// reads up to eight digits with three multiplications. Every function is pure and
// allocation-free; those that read take a pointer with at least eight readable bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::json::bytes8 {

static_assert(std::endian::native == std::endian::little,
              "the word tests read bytes in memory order from the low end");

inline constexpr std::uint64_t kOnes = 0x0101010101010101;
inline constexpr std::uint64_t kHighs = 0x8080808080808080;

// The eight bytes at p, the first in the lowest bits. REQUIRES: 8 readable bytes.
inline std::uint64_t load(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// Flags, in the high bit of a byte, the bytes of x that are below n (n at most 128). Only
// the lowest flag is sure: a borrow can raise false flags above a true one. So is it for
// every test below, and so for their union: the lowest flag of a union is a true one.
constexpr std::uint64_t below(std::uint64_t x, std::uint64_t n) {
  return (x - kOnes * n) & ~x & kHighs;
}

// Flags the bytes of x equal to c (lowest flag sure).
constexpr std::uint64_t equal(std::uint64_t x, char c) {
  return below(x ^ (kOnes * static_cast<unsigned char>(c)), 1);
}

// Flags the bytes that end a run of plain string bytes: '"', '\\', a control byte (below
// 0x20) or a byte outside ASCII (lowest flag sure).
constexpr std::uint64_t string_stops(std::uint64_t x) {
  return equal(x, '"') | equal(x, '\\') | below(x, 0x20) | (x & kHighs);
}

// Flags the bytes of x that are not ASCII digits (lowest flag sure).
constexpr std::uint64_t non_digits(std::uint64_t x) {
  return ((x + 0x4646464646464646) | (x - 0x3030303030303030)) & kHighs;
}

// The place (0 to 7) of the lowest flagged byte. REQUIRES: flags != 0.
constexpr int first(std::uint64_t flags) { return std::countr_zero(flags) / 8; }

// The value of the first n (1 to 8) bytes of x, all decimal digits, the first the most
// significant: padded in front with "0"s to eight digits, then combined pairwise.
constexpr std::uint64_t value_of_digits(std::uint64_t x, int n) {
  if (n < 8) x = (x << (8 * (8 - n))) | (0x3030303030303030 >> (8 * n));
  x = (x & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;
  x = (x & 0x00FF00FF00FF00FF) * 6553601 >> 16;
  return (x & 0x0000FFFF0000FFFF) * 42949672960001 >> 32;
}

// The most digits whose value always fits 64 unsigned bits, and the powers of ten up to
// that many digits.
inline constexpr std::size_t kExactDigits = 19;
inline constexpr std::uint64_t kPowersOfTen[kExactDigits + 1] = {1,
                                                                 10,
                                                                 100,
                                                                 1000,
                                                                 10000,
                                                                 100000,
                                                                 1000000,
                                                                 10000000,
                                                                 100000000,
                                                                 1000000000,
                                                                 10000000000,
                                                                 100000000000,
                                                                 1000000000000,
                                                                 10000000000000,
                                                                 100000000000000,
                                                                 1000000000000000,
                                                                 10000000000000000,
                                                                 100000000000000000,
                                                                 1000000000000000000,
                                                                 10000000000000000000u};

// The run of ASCII digits that starts at p and ends at the first other byte or at `end`:
// answers its length, and sets `value` to the number its first min(length, 19) digits
// make (so it is the run's value whenever the run has at most 19 digits). A run shorter
// than eight digits with a word to read, the usual number, costs one word and no branch
// on its length.
std::size_t read_long_digits(const char* p, const char* end, std::uint64_t& value);
inline std::size_t read_digits(const char* p, const char* end, std::uint64_t& value) {
  if (end - p >= 8) {
    const std::uint64_t x = load(p);
    if (const std::uint64_t stops = non_digits(x)) {
      const int n = first(stops);
      value = n > 0 ? value_of_digits(x, n) : 0;
      return static_cast<std::size_t>(n);
    }
  }
  return read_long_digits(p, end, value);
}

}  // namespace platform::json::bytes8
