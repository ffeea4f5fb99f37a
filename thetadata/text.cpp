/*
 * Parsers for the terminal's texts that report failure as an empty optional. parse_digits is the
 * common core and bounds the value as each digit arrives. parse_i32 and parse_u16 add a sign on
 * top of it. parse_date builds one YYYYMMDD integer from either written form and leaves the
 * calendar check to date_from_yyyymmdd. v3::read_timestamp reads the terminal's usual form at
 * fixed places and otherwise falls back to the general rules built from parse_date and parse_u16.
 */
#include "thetadata/text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/market/calendar.h"
#include "platform/unicode/text.h"

namespace thetadata {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits only, as an unsigned value up to `max`; nothing when empty, not all digits or too
// large.
std::optional<std::uint64_t> parse_digits(std::string_view digits, std::uint64_t max) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so the value never exceeds max x 10 + 9, which is far below 2^64
    // for the maxima used here.
    if (value > max) return std::nullopt;
  }
  return value;
}

// An unsigned 16-bit integer with an optional "+".
std::optional<std::uint16_t> parse_u16(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto v = parse_digits(text, std::numeric_limits<std::uint16_t>::max());
  if (!v) return std::nullopt;
  return static_cast<std::uint16_t>(*v);
}

}  // namespace

std::optional<std::int32_t> parse_i32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // 2^31 is allowed as a magnitude so that "-2147483648" reads; with no minus sign it is one too
  // large and is refused below.
  constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 31;
  auto magnitude = parse_digits(text, kMaxMagnitude);
  if (!magnitude || (!negative && *magnitude == kMaxMagnitude)) return std::nullopt;
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(*magnitude) : static_cast<std::int64_t>(*magnitude);
  return static_cast<std::int32_t>(value);
}

std::optional<engine::market::DayNumber> parse_date(std::string_view text) {
  text = platform::unicode::trim_white_space(text);
  std::int32_t value = 0;
  if (const std::size_t first = text.find('-'); first != std::string_view::npos) {
    const std::size_t second = text.find('-', first + 1);
    // A leading dash is refused rather than read as a negative year, and a text with a single dash
    // has no month and day to split.
    if (first == 0 || second == std::string_view::npos) return std::nullopt;
    auto year = parse_i32(text.substr(0, first));
    auto month = parse_i32(text.substr(first + 1, second - first - 1));
    auto day = parse_i32(text.substr(second + 1));
    if (!year || !month || !day) return std::nullopt;
    // Wrapping 32-bit arithmetic, done unsigned where wrapping is defined.
    const std::uint32_t v = static_cast<std::uint32_t>(*year) * 10000u +
                            static_cast<std::uint32_t>(*month) * 100u +
                            static_cast<std::uint32_t>(*day);
    // For "2024-0-105" this gives 20240000 + 0 + 105 = 20240105, the same integer as "2024-01-05".
    value = static_cast<std::int32_t>(v);
  } else {
    auto whole = parse_i32(text);
    if (!whole) return std::nullopt;
    value = *whole;
  }
  return engine::market::date_from_yyyymmdd(value);
}

std::optional<engine::types::OptionType> parse_right(std::string_view text) {
  text = platform::unicode::trim_white_space(text);
  // A text longer than "call" can match no word, and this check also keeps the copy within the
  // four-byte buffer.
  if (text.size() > 4) return std::nullopt;
  char lower[4];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Only ASCII capitals are lowered; other bytes, such as those of a non-ASCII letter, stay as
    // they are and fail every comparison.
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view word(lower, text.size());
  if (word == "c" || word == "call") return engine::types::OptionType::Call;
  if (word == "p" || word == "put") return engine::types::OptionType::Put;
  return std::nullopt;
}

std::string format_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Fixed notation of the shortest round trip; the largest finite double has 309 digits.
  char buf[400];
  // With no precision given, to_chars writes the shortest digits that read back to the same value,
  // and fixed notation forbids an exponent.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, end);
}

namespace v3 {

namespace {

// The form the terminal writes, "YYYY-MM-DDTHH:MM" followed by ":" or nothing, read at
// fixed places; for such a text the general rules give the same answer, only slower.
bool is_plain_timestamp(std::string_view t) {
  // The text must be exactly 16 characters or have a colon right after the minute; a "Z" or any
  // other character there sends it to the general path.
  if (t.size() < 16 || (t.size() > 16 && t[16] != ':')) return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15}) {
    if (!is_digit(t[i])) return false;
  }
  return t[4] == '-' && t[7] == '-' && t[10] == 'T' && t[13] == ':';
}

int digits_at(std::string_view t, std::size_t at, std::size_t count) {
  int v = 0;
  for (std::size_t i = at; i < at + count; ++i) v = v * 10 + (t[i] - '0');
  return v;
}

}  // namespace

std::optional<engine::market::Timestamp> read_timestamp(std::string_view text) {
  if (is_plain_timestamp(text)) {
    // Fields sit at fixed places: year 0-3, month 5-6, day 8-9, hour 11-12 and minute 14-15, so
    // "2024-01-05T09:30" gives hour 9, minute 30 and minute of day 570.
    const int hour = digits_at(text, 11, 2), minute = digits_at(text, 14, 2);
    if (hour > 23 || minute > 59) return std::nullopt;
    auto date = engine::market::date_from_yyyymmdd(
        digits_at(text, 0, 4) * 10000 + digits_at(text, 5, 2) * 100 + digits_at(text, 8, 2));
    if (!date) return std::nullopt;
    return engine::market::Timestamp{*date,
                                     static_cast<engine::market::MinuteOfDay>(hour * 60 + minute)};
  }
  // Trimming happens only on this path; any surrounding white space makes the quick test fail, so
  // such texts always arrive here.
  const std::string_view trimmed = platform::unicode::trim_white_space(text);
  const std::size_t t = trimmed.find('T');
  if (t == std::string_view::npos) return std::nullopt;
  auto date = parse_date(trimmed.substr(0, t));
  if (!date) return std::nullopt;
  const std::string_view time = trimmed.substr(t + 1);
  const std::size_t colon = time.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view rest = time.substr(colon + 1);
  auto hour = parse_u16(time.substr(0, colon));
  // The minute ends at a second colon or at the end of the text, and nothing after that colon is
  // read, so "23:59:60" is minute 1439.
  auto minute = parse_u16(rest.substr(0, rest.find(':')));
  // parse_u16 allows "+" but no "-", so "+9" gives hour 9 and "-9" fails.
  if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
  return engine::market::Timestamp{*date,
                                   static_cast<engine::market::MinuteOfDay>(*hour * 60 + *minute)};
}

std::expected<engine::market::Timestamp, ThetaError> parse_timestamp(std::string_view text) {
  if (auto t = read_timestamp(text)) return *t;
  return std::unexpected(ThetaError::parse("bad timestamp " + platform::unicode::excerpt(text)));
}

}  // namespace v3
}  // namespace thetadata
