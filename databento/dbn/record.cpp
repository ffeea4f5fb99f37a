/*
 * Turns the loosely typed scalars of a record into checked dollar prices and whole UTC seconds.
 * For prices, unchecked_price chooses how to read a scalar from its variant and from whether its
 * text has a '.'. price then refuses results that are not finite or are too large, and market
 * builds a bid and ask from the first level on top of price. For times, seconds_of sends text
 * containing 'T' to the ISO reader and turns everything else into a nanosecond count floored to
 * seconds. utc_seconds uses ts_recv and falls back to the header's ts_event only when ts_recv is
 * absent.
 */
#include "databento/dbn/record.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "databento/eastern.h"
#include "databento/floor_div.h"
#include "databento/text.h"

namespace databento::dbn {
namespace {

constexpr double kNanosPerUnit = 1e9;  // nanodollars per dollar, nanoseconds per second
// The bound is applied with >= on the absolute value, so exactly 1e9 dollars, positive or
// negative, is refused.
constexpr double kPriceLimit = 1e9;    // dollars

// A decimal floating-point number filling the whole text, with an optional sign.
std::optional<double> parse_decimal_f64(std::string_view text) {
  // from_chars reads a "-" but not a "+"; "+-1" must not slip through as "-1".
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A partial parse such as "1.5x" or "inf." leaves end short of the text and is refused.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> from_nanos(std::int64_t nanos) {
  // The sentinel is tested before dividing, so it never turns into a huge dollar figure. For
  // example, 4'500'250'000'000 becomes 4500.25.
  if (nanos == kUndefinedPrice) return std::nullopt;
  return static_cast<double>(nanos) / kNanosPerUnit;
}

std::optional<double> unchecked_price(const Scalar& scalar) {
  if (const auto* integer = std::get_if<std::int64_t>(&scalar)) return from_nanos(*integer);
  if (const auto* real = std::get_if<double>(&scalar)) return *real;
  const std::string_view text = trim(std::get<std::string>(scalar));
  // Text with a '.' is read as dollars, so "4500.25" gives 4500.25. Text without one is read as
  // nanodollars, so "4500" gives 4.5e-6, and "45e2" fails as an integer.
  if (text.find('.') != std::string_view::npos) return parse_decimal_f64(text);
  const std::optional<std::int64_t> integer = parse_decimal_i64(text);
  if (!integer) return std::nullopt;
  return from_nanos(*integer);
}

// Truncation toward zero that saturates at the 64-bit limits and takes NaN as 0.
std::int64_t saturating_nanos(double value) {
  // 2^63 is exact in a double, so values at or beyond plus or minus 2^63 clamp instead of
  // overflowing the cast.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (std::isnan(value)) return 0;
  if (value >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  // The cast truncates toward zero, so -0.5 becomes 0 before the floor to seconds.
  return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> seconds_of(const Scalar& time) {
  std::optional<std::int64_t> nanos;
  if (const auto* integer = std::get_if<std::int64_t>(&time)) {
    nanos = *integer;
  } else if (const auto* real = std::get_if<double>(&time)) {
    nanos = saturating_nanos(*real);
  } else {
    const std::string& text = std::get<std::string>(time);
    // ISO text returns seconds directly; if it fails to parse, the decimal reading is not tried.
    if (text.find('T') != std::string::npos) return eastern::utc_seconds_from_iso(text);
    nanos = parse_decimal_i64(trim(text));
  }
  if (!nanos) return std::nullopt;
  // This floors rather than truncates: -1 ns gives -1 s and -1'000'000'001 ns gives -2 s.
  return floor_div(*nanos, 1'000'000'000);
}

}  // namespace

std::optional<double> price(const std::optional<Scalar>& scalar) {
  if (!scalar) return std::nullopt;
  const std::optional<double> dollars = unchecked_price(*scalar);
  // Checked after conversion, so floats, decimal text and nanodollars all meet the same finiteness
  // and size bound.
  if (!dollars || !std::isfinite(*dollars) || std::fabs(*dollars) >= kPriceLimit) {
    return std::nullopt;
  }
  return dollars;
}

std::optional<BidAsk> Record::market() const {
  if (!first_level) return std::nullopt;
  const std::optional<double> ask = price(first_level->ask_px);
  if (!ask) return std::nullopt;
  // The bid is read only once the ask is a price. Any unusable bid, including the sentinel,
  // becomes 0.
  return BidAsk{.bid = price(first_level->bid_px).value_or(0.0), .ask = *ask};
}

std::optional<std::int64_t> Record::utc_seconds() const {
  // A present ts_recv decides alone, even when it is unreadable.
  if (ts_recv) return seconds_of(*ts_recv);
  if (hd && hd->ts_event) return seconds_of(*hd->ts_event);
  return std::nullopt;
}

}  // namespace databento::dbn
