// Arrays of numbers read in one pass: the same values, errors and positions as element by
// element, at the edges of the one-pass scan and past them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/json/text_cursor.h"

namespace platform::json {
namespace {

// What a reading of `text` gives: the count, every kept value's bits and the place after
// the array (the next value read, or the end), or the error's message.
template <class Read>
std::string outcome(std::string_view text, Read read) {
  TextCursor c(text);
  std::array<double, 4> kept;
  kept.fill(99);
  auto count = read(c, std::span<double>(kept));
  if (!count) return count.error().message();
  std::string out = std::to_string(*count) + ":";
  for (std::size_t i = 0; i < std::min(*count, kept.size()); ++i) {
    std::uint64_t bits;
    std::memcpy(&bits, &kept[i], sizeof bits);
    out += " " + std::to_string(bits);
  }
  auto after = c.read_number();
  return out + " then " + (after ? std::string(after->lexeme()) : after.error().message());
}

std::string quick(std::string_view text) {
  return outcome(text, [](TextCursor& c, std::span<double> out) { return c.read_numbers(out); });
}

std::string in_order(std::string_view text) {
  return outcome(text, [](TextCursor& c, std::span<double> out) {
    return read_numbers_in_order(c, out, "a sequence");
  });
}

TEST(ReadNumbers, AgreesWithElementByElementAtTheEdges) {
  const char* const cases[] = {
      // Shapes, white space and more elements than kept.
      "[] 7",
      " [ ] 7",
      "[1,2,3,4,5,6] 7",
      "\t[ 1 ,\n2\r] 7",
      "[0] 7",
      "[-0] 7",
      "[-0.0] 7",
      "[34200000,10,5,1.25,50,12,5,1.3] 7",
      // Around 2^53 and 19 digits, integers and fractions.
      "[9007199254740992,9007199254740993,-9007199254740993,900719925474099.3] 7",
      "[9999999999999999999,-9999999999999999999,10000000000000000000] 7",
      "[18446744073709551615,18446744073709551616,-9223372036854775808] 7",
      "[-9223372036854775809,123456789012345678901234567890] 7",
      "[1.2300000000000002,0.30000000000000004,0.1,4700.25] 7",
      "[0.0000000000000000001,0.00000000000000000000001,1.000000000000000000000001] 7",
      "[3.14159265358979323846264338327950288,2.2250738585072011e-308] 7",
      // Exponents go element by element.
      "[1e5,2.5E-3,1e400] 7",
      "[1,2e0] 7",
      // Errors.
      "[1,]",
      "[01]",
      "[1.]",
      "[-]",
      "[.5]",
      "[1 2]",
      "[1",
      "[",
      "[1,",
      "",
      "7",
      "[null]",
      "[\"1\"]",
      "[1,[2]]",
      "[1]x",
      "[-01]",
      "[1.5.3]",
      "[+1]",
      "[1e]",
  };
  for (const char* text : cases) EXPECT_EQ(quick(text), in_order(text)) << text;
  // The values themselves, for the record.
  EXPECT_EQ(quick("[1.25,-0]"), in_order("[1.25,-0]"));
  std::array<double, 2> kept;
  TextCursor c("[1.2300000000000002,-0]");
  ASSERT_EQ(c.read_numbers(kept).value(), 2u);
  EXPECT_EQ(kept[0], 1.2300000000000002);
  EXPECT_TRUE(std::signbit(kept[1]));
  EXPECT_EQ(quick("[1,]"), "trailing comma at line 1 column 4");
}

TEST(ReadNumbers, RandomDecimalsReadAsElementByElement) {
  std::mt19937_64 rng(5);
  for (int round = 0; round < 200; ++round) {
    std::string text = "[";
    for (int i = 0; i < 50; ++i) {
      std::string digits = std::to_string(rng() >> (rng() % 64));
      if (rng() % 8 == 0) {
        digits = "0." + std::string(rng() % 20, '0') + digits;
      } else if (rng() % 2 && digits.size() > 1) {
        digits.insert(1 + rng() % (digits.size() - 1), ".");
      }
      if (rng() % 3 == 0) digits.insert(0, "-");
      text += (i ? "," : "") + digits;
    }
    text += "]";
    std::vector<double> quick_values(50), ordered_values(50);
    TextCursor a(text), b(text);
    ASSERT_EQ(a.read_numbers(quick_values).value(), 50u) << text;
    ASSERT_EQ(read_numbers_in_order(b, ordered_values, "a sequence").value(), 50u);
    ASSERT_EQ(std::memcmp(quick_values.data(), ordered_values.data(), 50 * sizeof(double)), 0)
        << text;
  }
}

TEST(ReadNumbers, KeepsTheNestingLimitAndTheEnclosingArray) {
  std::string deep(128, '[');
  deep += "[1]" + std::string(128, ']');
  auto deep_outcome = [&](bool one_pass) -> std::string {
    TextCursor c(deep);
    for (int i = 0; i < 128; ++i) {
      if (!c.begin_array() || !c.next_element().value_or(false)) return "<not entered>";
    }
    std::array<double, 1> kept;
    auto count = one_pass ? c.read_numbers(kept) : read_numbers_in_order(c, kept, "a sequence");
    return count ? "<read>" : count.error().message();
  };
  EXPECT_EQ(deep_outcome(true), "recursion limit exceeded at line 1 column 129");
  EXPECT_EQ(deep_outcome(false), deep_outcome(true));
  // Inside an array, the enclosing one goes on after each.
  TextCursor c(" [[1,2], [3] ,[]] ");
  ASSERT_TRUE(c.begin_array());
  std::array<double, 2> kept;
  for (std::size_t expected : {2u, 1u, 0u}) {
    ASSERT_TRUE(c.next_element().value());
    EXPECT_EQ(c.read_numbers(kept).value(), expected);
  }
  EXPECT_FALSE(c.next_element().value());
  EXPECT_TRUE(c.finish());
  // A parsed document reads the same.
  const Value value = parse("[1.5,2,3]").value();
  ValueCursor v(value);
  EXPECT_EQ(v.read_numbers(kept).value(), 3u);
  EXPECT_EQ(kept[0], 1.5);
}

}  // namespace
}  // namespace platform::json
