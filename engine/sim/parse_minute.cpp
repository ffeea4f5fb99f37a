#include "engine/sim/parse_minute.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace engine::sim {
namespace {

// The UTF-8 encodings of the code points with the Unicode White_Space property.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

std::string_view trim(std::string_view text) {
  for (bool again = true; again;) {
    again = false;
    for (std::string_view space : kWhiteSpace) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        again = true;
      }
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        again = true;
      }
    }
  }
  return text;
}

// An unsigned 16-bit decimal: an optional "+", then one or more ASCII digits.
std::optional<std::uint16_t> parse_u16(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::expected<market::MinuteOfDay, BacktestError> parse_minute(std::string_view text) {
  const std::string_view trimmed = trim(text);
  const std::size_t colon = trimmed.find(':');
  if (colon != std::string_view::npos) {
    const std::optional<std::uint16_t> hour = parse_u16(trimmed.substr(0, colon));
    const std::optional<std::uint16_t> minute = parse_u16(trimmed.substr(colon + 1));
    if (hour && minute && *hour <= 23 && *minute <= 59) {
      return static_cast<market::MinuteOfDay>(*hour * 60 + *minute);
    }
  }
  return std::unexpected(BadTime{std::string(text)});
}

}  // namespace engine::sim
