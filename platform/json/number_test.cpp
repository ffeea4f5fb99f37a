// Numbers: integer targets decided by the lexeme, widths, overflow, and float text.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "platform/json/json.h"
#include "platform/json/test_readers.h"

namespace platform::json {
namespace {

using testing::read_both;
using testing::same_error;

// Returns the refusal's message, or "<read>" when the text was read, so a test that unexpectedly
// succeeds fails with a readable comparison instead of calling error() on a value.
template <class T>
std::string refusal(std::string_view text) {
  auto r = from_text<T>(text);
  return r ? "<read>" : r.error().message();
}

// The class comes from the lexeme, not the value. The column in each message falls on the token's
// last character: "4294967296" has 10 characters, giving column 10, and " -1" with its leading
// space ends at column 3.
TEST(Numbers, IntegerTargetsTakeOnlyWholeLexemesWithinTheirWidth) {
  EXPECT_EQ(from_text<std::uint32_t>("4294967295").value(), 4294967295u);
  // "-0" is a Negative 0, and an unsigned target takes it through the i_ == 0 case of Number::to.
  EXPECT_EQ(from_text<std::uint32_t>("-0").value(), 0u);
  EXPECT_EQ(from_text<std::int64_t>("-9223372036854775808").value(), INT64_MIN);
  EXPECT_EQ(from_text<std::uint64_t>("18446744073709551615").value(), UINT64_MAX);
  EXPECT_EQ(from_text<std::int32_t>("-2147483648").value(), INT32_MIN);

  EXPECT_EQ(refusal<std::uint32_t>("4294967296"),
            "invalid value: integer `4294967296`, expected u32 at line 1 column 10");
  EXPECT_EQ(refusal<std::uint32_t>(" -1"),
            "invalid value: integer `-1`, expected u32 at line 1 column 3");
  // "2.0" and "1e1" are Float by their lexemes, so a u32 refuses them by type. The message shows
  // the converted value, so "1e1" is quoted as 10.0 and not as written.
  EXPECT_EQ(refusal<std::uint32_t>("2.0"),
            "invalid type: floating point `2.0`, expected u32 at line 1 column 3");
  EXPECT_EQ(refusal<std::uint32_t>("1e1"),
            "invalid type: floating point `10.0`, expected u32 at line 1 column 3");
  // "1e400" overflows a double, so as_f64 gives nothing and range_message answers "number out of
  // range" before any type check.
  EXPECT_EQ(refusal<std::uint32_t>("1e400"), "number out of range at line 1 column 5");
  EXPECT_EQ(refusal<std::uint8_t>("256"),
            "invalid value: integer `256`, expected u8 at line 1 column 3");
  EXPECT_EQ(refusal<std::int16_t>("-32769"),
            "invalid value: integer `-32769`, expected i16 at line 1 column 6");
  EXPECT_EQ(refusal<std::int64_t>("9223372036854775808"),
            "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19");
  // Wider than 64 bits: a float, as for every reader of this style.
  EXPECT_EQ(
      refusal<std::uint64_t>("18446744073709551616"),
      "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 20");
  EXPECT_EQ(refusal<std::uint16_t>("\"7\""),
            "invalid type: string \"7\", expected u16 at line 1 column 3");
  EXPECT_EQ(refusal<std::uint16_t>("null"), "invalid type: null, expected u16 at line 1 column 4");
}

// A float target converts every class through as_f64. "18446744073709551616" is 2^64, which is too
// wide for Unsigned, so it is Float and reads exactly as 2^64.
TEST(Numbers, FloatTargetsTakeEveryNumberButOverflow) {
  EXPECT_EQ(from_text<double>("4500").value(), 4500.0);
  EXPECT_EQ(from_text<double>("-2").value(), -2.0);
  EXPECT_EQ(from_text<double>("0.16").value(), 0.16);
  EXPECT_EQ(from_text<double>("1E2").value(), 100.0);
  EXPECT_EQ(from_text<double>("18446744073709551616").value(), 18446744073709551616.0);
  // from_chars refuses the underflow, and the strtod_l fallback returns 0 instead of failing.
  EXPECT_EQ(from_text<double>("1e-400").value(), 0.0);  // underflow is not an error
  // "-0" is Negative 0, which as_f64 turns into -0.0. EXPECT_EQ cannot tell -0.0 from 0.0, so the
  // sign bit is checked.
  EXPECT_TRUE(std::signbit(from_text<double>("-0").value()));
  EXPECT_EQ(refusal<double>("1e400"), "number out of range at line 1 column 5");
  EXPECT_EQ(refusal<double>("true"),
            "invalid type: boolean `true`, expected f64 at line 1 column 4");
}

// GTK sets the process locale from the environment; a German LC_NUMERIC takes "," as the
// decimal mark, and a reader that followed it would read "1.5e-400" as 1.
TEST(Numbers, ReadingIgnoresTheProcessLocale) {
  // The name is copied into a string because the next setlocale call may overwrite the buffer it
  // returns. The copy is what restores the locale at the end.
  std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing: scripts/install-deps generates it";
  // Only the underflow fallback can see the process locale, because from_chars ignores it. So the
  // lexemes here are chosen to underflow.
  EXPECT_EQ(from_text<double>("1.5e-400").value(), 0.0);
  EXPECT_TRUE(std::signbit(from_text<double>("-1.5e-400").value()));
  EXPECT_EQ(from_text<double>("0.16").value(), 0.16);
  // Writing goes through to_chars, so the decimal mark stays "." under this locale too.
  EXPECT_EQ(to_text(2.5), "2.5");
  std::setlocale(LC_ALL, before.c_str());
}

// The expected messages carry no position, since the value reader has none to give.
TEST(Numbers, BothReadersAgreeOnNumbers) {
  EXPECT_EQ(read_both<std::uint32_t>("7").value.value(), 7u);
  EXPECT_EQ(same_error(read_both<std::uint32_t>("2.0")),
            "invalid type: floating point `2.0`, expected u32");
  EXPECT_EQ(same_error(read_both<std::uint32_t>("-1")),
            "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(same_error(read_both<std::int8_t>("[]")), "invalid type: sequence, expected i8");
  EXPECT_EQ(read_both<double>("-0").value.value(), 0.0);
  EXPECT_TRUE(std::signbit(read_both<double>("-0").value.value()));
}

// 1e-7 is the smallest magnitude written plainly, so 1.5e-8 goes to exponent form with to_chars'
// two-digit exponent. 1e21 is the first magnitude written with an exponent. NaN and the infinities
// are written as null.
TEST(Numbers, FloatsAreWrittenShortestAndReadBackBitForBit) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},
      {100000, "100000"},
      {-2, "-2"},
      {0, "0"},
      {-0.0, "-0"},
      {1e-7, "0.0000001"},
      {1.5e-8, "1.5e-08"},
      {1e21, "1e+21"},
      {4500.25, "4500.25"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {NAN, "null"},
      {INFINITY, "null"},
      {-INFINITY, "null"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(to_text(value), text) << text;

  // Random 64-bit patterns taken as doubles reach subnormals, the extremes and -0. Non-finite
  // patterns are skipped because they are written as null. memcmp makes -0 and 0 count as
  // different.
  std::mt19937_64 bits(7);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t b = bits();
    double d;
    std::memcpy(&d, &b, sizeof d);
    if (!std::isfinite(d)) continue;
    double back = from_text<double>(to_text(d)).value();
    ASSERT_EQ(std::memcmp(&back, &d, sizeof d), 0) << to_text(d);
  }
}

TEST(Numbers, DecimalLexemesConvertAsTheStandardLibraryDoes) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    // Shifting a random 64-bit value right by 0 to 63 bits gives integers of every length from 1
    // to 20 digits.
    std::string text = std::to_string(rng() >> (rng() % 64));
    if (rng() % 4 == 0) {
      text = "0.000" + text;
    } else if (rng() % 2 && text.size() > 1) {
      text.insert(1 + rng() % (text.size() - 1), ".");
    }
    // Exponents run from -30 to 29, which keeps every lexeme well inside double range, so
    // from_chars gives the expected value.
    if (rng() % 3 == 0) text += "e" + std::to_string(static_cast<int>(rng() % 60) - 30);
    if (rng() % 2) text.insert(0, "-");
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    auto read = from_text<double>(text);
    ASSERT_TRUE(read.has_value()) << text << ": " << read.error().message();
    ASSERT_EQ(std::memcmp(&*read, &expected, sizeof expected), 0) << text;
  }
}

// A parsed Value keeps "-0" as Negative 0, so it is written back as "-0" and not as 0.
TEST(Numbers, IntegersAreWrittenAsPlainDecimals) {
  EXPECT_EQ(to_text(std::uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(to_text(std::int32_t{-5}), "-5");
  EXPECT_EQ(to_text(std::uint8_t{200}), "200");
  EXPECT_EQ(to_text(parse("[18446744073709551615, -9223372036854775808, 2.5, -0]").value()),
            "[18446744073709551615,-9223372036854775808,2.5,-0]");
}

}  // namespace
}  // namespace platform::json
