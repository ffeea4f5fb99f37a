// The word tests against a byte-by-byte reading: every place in a word, runs that end at
// the end of the text or past a word, and the 19-digit limit of a kept value.
#include "platform/json/bytes8.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::json::bytes8 {
namespace {

bool is_stop(unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; }

TEST(Bytes8, FirstFlagIsTheFirstStopOrNonDigitAtEveryPlace) {
  const unsigned char stops[] = {'"', '\\', 0x00, 0x1F, 0x80, 0xFF};
  const unsigned char non_digit_bytes[] = {'/', ':', ' ', '.', 'e', 0x00, 0xB0, 0xFF};
  for (int place = 0; place < 8; ++place) {
    for (unsigned char stop : stops) {
      // Bytes after the stop that would raise false flags of their own.
      std::string word = "abcdefgh";
      word[place] = static_cast<char>(stop);
      for (int after = place + 1; after < 8; ++after) word[after] = '\x01';
      ASSERT_NE(string_stops(load(word.data())), 0u);
      EXPECT_EQ(first(string_stops(load(word.data()))), place) << int(stop);
    }
    for (unsigned char other : non_digit_bytes) {
      std::string word = "01234567";
      word[place] = static_cast<char>(other);
      EXPECT_EQ(first(non_digits(load(word.data()))), place) << int(other);
    }
  }
  for (int c = 0; c < 256; ++c) {
    const std::string word(8, static_cast<char>(c));
    EXPECT_EQ(string_stops(load(word.data())) != 0, is_stop(static_cast<unsigned char>(c))) << c;
    EXPECT_EQ(non_digits(load(word.data())) != 0, c < '0' || c > '9') << c;
  }
}

TEST(Bytes8, ReadDigitsCountsEveryRunAndKeepsNineteenDigits) {
  // Runs of 0 to 25 digits, followed by a comma and room to spare or by the text's end.
  for (std::size_t length = 0; length <= 25; ++length) {
    std::string digits;
    for (std::size_t i = 0; i < length; ++i) digits += static_cast<char>('1' + (i * 7) % 9);
    std::uint64_t expected = 0;
    for (std::size_t i = 0; i < std::min(length, kExactDigits); ++i) {
      expected = expected * 10 + static_cast<unsigned>(digits[i] - '0');
    }
    for (const std::string& text : {digits + ",123456789", digits}) {
      std::uint64_t value = 12345;
      EXPECT_EQ(read_digits(text.data(), text.data() + text.size(), value), length) << text;
      EXPECT_EQ(value, expected) << text;
    }
  }
  const std::string largest = "18446744073709551615";
  std::uint64_t value = 0;
  EXPECT_EQ(read_digits(largest.data(), largest.data() + largest.size(), value), 20u);
  EXPECT_EQ(value, 1844674407370955161u);
}

}  // namespace
}  // namespace platform::json::bytes8
