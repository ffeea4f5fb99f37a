/*
 * Checks the UTF-8 helpers against fixed cases: every White_Space code point is trimmed at either
 * end while other bytes stay, cuts by code point never split a sequence, and excerpts stop at
 * kQuotedCodePoints with an ellipsis.
 */
#include "platform/unicode/text.h"

#include <gtest/gtest.h>

namespace platform::unicode {
namespace {

TEST(TrimWhiteSpace, EveryWhiteSpaceCodePointAtEitherEnd) {
  // Pairs of input and expected result; the last two show that U+200B, which lacks White_Space,
  // and truncated sequences pass through trimming unchanged.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {" 9:30 ", "9:30"},
      {"2024-01-05", "2024-01-05"},
      {"call ", "call"},
      {"\tput", "put"},
      {"P\xC2\xA0", "P"},
      {"\xE2\x80\x80~", "~"},
      {"\xE3\x80\x80\xC2\xA0x\xE2\x80\xAF\xC2\x85", "x"},  // ideographic, no-break, NEL
      {"\xE1\x9A\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x81\x9F"
       "a b",
       "a b"},
      {"\xE2\x80\x8B"
       "x",
       "\xE2\x80\x8B"
       "x"},  // a zero-width space is not white space
      {"\xC2"
       "x\xE2\x80",
       "\xC2"
       "x\xE2\x80"},  // cut-short sequences stay
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_white_space(text), trimmed) << text;
}

TEST(FirstCodePoints, NeverCutsASequence) {
  EXPECT_EQ(first_code_points("abc", 2), "ab");
  EXPECT_EQ(first_code_points("abc", 5), "abc");
  // The two-, three- and four-byte sequences count once each, so three code points take all nine
  // bytes before "z".
  EXPECT_EQ(first_code_points("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", 3),
            "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(first_code_points("\xC3\xA9", 0), "");
  EXPECT_EQ(first_code_points("", 4), "");
}

TEST(Excerpt, QuotesAShortTextWholeAndALongOneByItsFirstCodePoints) {
  const std::string at_limit(kQuotedCodePoints, 'a');
  // 301 euro signs, one over the limit, so the excerpt keeps 900 bytes and adds the ellipsis.
  const std::string euros = [] {
    std::string s;
    for (std::size_t i = 0; i < kQuotedCodePoints + 1; ++i) s += "\xE2\x82\xAC";
    return s;
  }();
  // A 1 MiB input still comes back as just 300 x's plus the ellipsis.
  const std::string huge(1 << 20, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"9:3O", "9:3O"},
      {at_limit, at_limit},
      {at_limit + "b", at_limit + "\u2026"},
      // Three bytes each: the cut falls after whole code points, never inside one.
      {euros, euros.substr(0, 3 * kQuotedCodePoints) + "\u2026"},
      {huge, std::string(kQuotedCodePoints, 'x') + "\u2026"},
  };
  for (const auto& [text, quoted] : cases) {
    EXPECT_EQ(excerpt(text), quoted) << text.substr(0, 20) << " (" << text.size() << " bytes)";
  }
}

}  // namespace
}  // namespace platform::unicode
