/*
 * Parses an hour-and-minute text into a minute of day. It trims surrounding white space, splits at
 * the first colon and reads each side with a small unsigned decimal reader, then checks the
 * ranges. Any refusal is answered with an error that carries an excerpt of the untrimmed input.
 */
#include "engine/sim/parse_minute.h"

#include <cstdint>
#include <optional>
#include <string>

#include "platform/unicode/text.h"

namespace engine::sim {
namespace {

// An unsigned 16-bit decimal: an optional "+", then one or more ASCII digits.
std::optional<std::uint16_t> parse_u16(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after every digit, so a long run of leading zeros still parses, while a value past
    // 65535 stops at once and cannot overflow 32 bits.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::expected<market::MinuteOfDay, BacktestError> parse_minute(std::string_view text) {
  const std::string_view trimmed = platform::unicode::trim_white_space(text);
  const std::size_t colon = trimmed.find(':');
  if (colon != std::string_view::npos) {
    const std::optional<std::uint16_t> hour = parse_u16(trimmed.substr(0, colon));
    // Everything after the first colon goes to the minute, so a second colon there is a non-digit
    // and the text is refused.
    const std::optional<std::uint16_t> minute = parse_u16(trimmed.substr(colon + 1));
    if (hour && minute && *hour <= 23 && *minute <= 59) {
      return static_cast<market::MinuteOfDay>(*hour * 60 + *minute);
    }
  }
  return std::unexpected(BadTime{platform::unicode::excerpt(text)});
}

}  // namespace engine::sim
