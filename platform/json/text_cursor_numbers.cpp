// The text cursor's quick way through arrays of numbers: an array of numbers without
// exponents ("[34200000,10,5,1.25]") is scanned in one pass and converted to the same values
// as scan_number and Number give; anything else (an exponent, a malformed number, a syntax
// error, a nesting too deep) goes the element-by-element way from the array's start, which
// gives every value and message as it always did.
#include <charconv>
#include <cstdint>

#include "platform/json/bytes8.h"
#include "platform/json/codec.h"
#include "platform/json/short_decimal.h"
#include "platform/json/text_cursor.h"

namespace platform::json {
namespace {

const char* skip_spaces(const char* p, const char* end) {
  while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
  return p;
}

// Scans a number without exponent, -?(0|[1-9][0-9]*)(\.[0-9]+)?, at p into `value`;
// answers where it ends, or nullptr when there is none. Whatever follows is the caller's to
// check (a digit after a lone 0, an exponent, ...). The value is the correctly rounded one,
// as scan_number and Number give it: short decimals exactly at once (short_decimal.h),
// other integers of 64 bits by the hardware's correctly rounded conversion, the rest by
// std::from_chars.
const char* scan_plain_number(const char* p, const char* end, double& value) {
  const char* const start = p;
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  std::size_t digits = 1;
  if (p != end && *p == '0') {
    ++p;
  } else {
    digits = bytes8::read_digits(p, end, mantissa);
    if (digits == 0) return nullptr;
    p += digits;
  }
  std::size_t fraction = 0;
  if (p != end && *p == '.') {
    std::uint64_t tail = 0;
    fraction = bytes8::read_digits(++p, end, tail);
    if (fraction == 0) return nullptr;
    p += fraction;
    digits += fraction;
    if (digits <= bytes8::kExactDigits) mantissa = mantissa * bytes8::kPowersOfTen[fraction] + tail;
  }
  if (digits <= bytes8::kExactDigits) {
    const int exp10 = -static_cast<int>(fraction);
    if (is_short_decimal(mantissa, exp10)) {
      value = short_decimal(mantissa, exp10, negative);
      return p;
    }
    if (fraction == 0) {
      value = negative ? -static_cast<double>(mantissa) : static_cast<double>(mantissa);
      return p;
    }
  }
  auto [stop, error] = std::from_chars(start, p, value);
  return error == std::errc() && stop == p ? p : nullptr;
}

}  // namespace

std::optional<std::size_t> TextCursor::scan_plain_numbers(std::span<double> out) {
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  const char* p = skip_spaces(begin + pos_, end);
  if (p == end || *p != '[' || depth_ >= kMaxDepth) return std::nullopt;
  p = skip_spaces(p + 1, end);
  std::size_t count = 0;
  if (p == end || *p != ']') {
    while (true) {
      double value;
      p = scan_plain_number(p, end, value);
      if (p == nullptr) return std::nullopt;
      if (count < out.size()) out[count] = value;
      ++count;
      p = skip_spaces(p, end);
      if (p == end) return std::nullopt;
      if (*p == ']') break;
      if (*p != ',') return std::nullopt;
      p = skip_spaces(p + 1, end);
    }
  }
  // As after reading the array element by element: past its end, at the same depth.
  pos_ = static_cast<std::size_t>(p + 1 - begin);
  first_ = false;
  return count;
}

std::expected<std::size_t, Error> TextCursor::read_numbers(std::span<double> out,
                                                           std::string_view expected) {
  // The quick scan changes nothing unless it succeeds.
  if (auto count = scan_plain_numbers(out)) return *count;
  return read_numbers_in_order(*this, out, expected);
}

}  // namespace platform::json
