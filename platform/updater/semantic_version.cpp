/*
 * Parses semantic-version text into a SemanticVersion and ranks two versions.
 * parse_semantic_version first cuts off build metadata after the first '+'. It then cuts off a
 * pre-release after the first '-' and checks each part with valid_identifiers. Only after that
 * does it require exactly three numeric fields, each read by number. precedence compares the three
 * fields as a tuple and then the pre-release identifiers one by one. Every helper is a pure
 * function over string_view.
 */
#include "platform/updater/semantic_version.h"

#include <algorithm>
#include <charconv>
#include <tuple>
#include <utility>

namespace platform::updater {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

// A numeric field or identifier: digits, no leading zero unless it is "0".
std::optional<std::uint64_t> number(std::string_view s) {
  // The leading-zero test comes before from_chars, so "01" is refused even though it would convert
  // to 1. A value past 18446744073709551615 makes from_chars report an error, so it yields
  // nothing.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Splits at '.', keeping empty pieces (which every caller refuses).
std::vector<std::string_view> split_dots(std::string_view s) {
  // Empty pieces are kept: "a..b" gives {"a", "", "b"} and "" gives {""}. An empty pre-release or
  // build part therefore reaches valid_identifiers as one empty piece and fails.
  std::vector<std::string_view> out;
  for (;;) {
    const auto dot = s.find('.');
    out.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) return out;
    s.remove_prefix(dot + 1);
  }
}

bool identifier_character(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  for (const auto piece : split_dots(s)) {
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), identifier_character))
      return false;
    // Only pre-release parts pass true here, so "01" is refused after '-' but accepted in build
    // metadata.
    if (numeric_without_leading_zero && all_digits(piece) && piece.size() > 1 && piece[0] == '0')
      return false;
  }
  return true;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  // Build metadata is cut first, so a '-' inside it is never taken as a pre-release. A second '+'
  // stays in the metadata and fails identifier_character.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    if (!valid_identifiers(text.substr(plus + 1), false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  SemanticVersion version;
  // The first '-' starts the pre-release, and later dashes stay inside it, as in "1.0.0-x-y-z.--".
  // For "1.-1.0" the dash leaves "1." in front, which splits into {"1", ""}; that fails the count
  // or number check below.
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    const std::string_view pre = text.substr(dash + 1);
    if (!valid_identifiers(pre, true)) return std::nullopt;
    for (const auto piece : split_dots(pre)) version.pre_release.emplace_back(piece);
    text = text.substr(0, dash);
  }
  const auto fields = split_dots(text);
  if (fields.size() != 3) return std::nullopt;
  const auto major = number(fields[0]), minor = number(fields[1]), patch = number(fields[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering precedence(const SemanticVersion& a, const SemanticVersion& b) {
  if (const auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
      c != 0) {
    return c;
  }
  // If neither side has a pre-release, the two compare equal. Otherwise the side with a
  // pre-release has empty() == false and false < true, so it comes out less.
  if (a.pre_release.empty() || b.pre_release.empty())
    return a.pre_release.empty() <=> b.pre_release.empty();  // a pre-release ranks lower
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    const std::string& x = a.pre_release[i];
    const std::string& y = b.pre_release[i];
    const bool x_numeric = all_digits(x), y_numeric = all_digits(y);
    std::strong_ordering c = std::strong_ordering::equal;
    if (x_numeric && y_numeric) {
      // Digit strings are compared by length and then by character, with no conversion. Leading
      // zeros were refused, so the shorter string is the smaller number. "11" beats "2", and an
      // identifier longer than 64 bits still ranks.
      c = std::pair(x.size(), std::string_view(x)) <=> std::pair(y.size(), std::string_view(y));
    } else if (x_numeric != y_numeric) {
      // With y numeric and x not, true <=> false is greater, so the alphanumeric x ranks above the
      // numeric y.
      c = y_numeric <=> x_numeric;  // numeric ranks lower
    } else {
      c = x <=> y;
    }
    if (c != 0) return c;
  }
  // Reached only when every shared identifier is equal; the longer list ranks higher, so "alpha" <
  // "alpha.1".
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace platform::updater
