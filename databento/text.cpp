#include "databento/text.h"

#include <charconv>

namespace databento {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// from_chars over the whole text; it reports a value outside the range as an error.
std::optional<std::int64_t> read_i64(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::int64_t> parse_decimal_i64(std::string_view text) {
  std::string_view magnitude = text;
  if (!magnitude.empty() && (magnitude.front() == '+' || magnitude.front() == '-')) {
    magnitude.remove_prefix(1);
  }
  if (!all_digits(magnitude)) return std::nullopt;
  // from_chars reads a "-" itself but not a "+".
  if (text.front() == '+') text.remove_prefix(1);
  return read_i64(text);
}

std::optional<std::int64_t> parse_digits(std::string_view text) {
  if (!all_digits(text)) return std::nullopt;
  return read_i64(text);
}

}  // namespace databento
