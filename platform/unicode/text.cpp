#include "platform/unicode/text.h"

#include <array>

namespace platform::unicode {
namespace {

// The UTF-8 encodings of the code points with the White_Space property.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A byte that neither begins nor ends the encoding of any white space: each of those begins
// and ends with a byte at or below ' ' or outside ASCII.
bool is_plain_edge(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x80;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // The usual text, a vendor's date or right, has nothing to trim: say so from its ends.
  if (text.empty() || (is_plain_edge(text.front()) && is_plain_edge(text.back()))) return text;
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

std::string_view first_code_points(std::string_view text, std::size_t count) {
  std::size_t starts = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_continuation(text[i]) && starts++ == count) return text.substr(0, i);
  }
  return text;
}

std::string excerpt(std::string_view text) {
  const std::string_view kept = first_code_points(text, kQuotedCodePoints);
  std::string out(kept);
  if (kept.size() < text.size()) out += "\u2026";
  return out;
}

}  // namespace platform::unicode
