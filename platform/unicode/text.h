// Small Unicode text operations on UTF-8, shared by the readers of outside text: a time
// the user typed, vendor messages and fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::unicode {

// `text` without the code points of Unicode's White_Space property at either end (ASCII
// tab to carriage return and space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000). Bytes that are not well-formed UTF-8 are never white
// space.
std::string_view trim_white_space(std::string_view text);

// The first `count` code points of `text` (all of it when it has fewer), never cutting
// one apart; every byte that does not continue a sequence counts as a code point.
std::string_view first_code_points(std::string_view text, std::size_t count);

// The most code points of an input that an error message quotes.
inline constexpr std::size_t kQuotedCodePoints = 300;

// `text` as an error message quotes it: whole up to kQuotedCodePoints code points, beyond
// that its first kQuotedCodePoints and "…". A message about a huge input stays small (a
// 64 MiB string would otherwise come back as a 64 MiB message) and still shows where the
// input went wrong.
std::string excerpt(std::string_view text);

}  // namespace platform::unicode
