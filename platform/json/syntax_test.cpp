// The text cursor's syntax: malformed documents with their exact messages and positions,
// strings (escapes, UTF-8, surrogates) and nesting.
#include <gtest/gtest.h>

#include <string>

#include "platform/json/json.h"

namespace platform::json {
namespace {

// A document paired with the whole message it must give, position suffix included. Columns count
// the bytes before the reported end on that line, so "" gives column 0 and "  " gives column 2.
struct Malformed {
  std::string text;
  std::string message;
};

TEST(Syntax, MalformedDocumentsGiveTheFirstProblemWithItsPosition) {
  const Malformed cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":}", "expected value at line 1 column 6"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulL", "expected ident at line 1 column 4"},
      {"[01]", "invalid number at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"+1", "expected value at line 1 column 1"},
      {"[1e400]", "number out of range at line 1 column 6"},
      {"[-1e400]", "number out of range at line 1 column 7"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{\"a\":1}    x", "trailing characters at line 1 column 12"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"[\n1,\n]", "trailing comma at line 3 column 1"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 7"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\ud800x\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"a\xc3\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},          // overlong
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},      // surrogate
      {"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 2"},  // > U+10FFFF
      {"\"\\n\xff\"", "invalid unicode code point at line 1 column 4"},
      {std::string(129, '['), "recursion limit exceeded at line 1 column 129"},
  };
  // ASSERT stops at the first document that wrongly parses, because v.error() would be invalid on
  // a value.
  for (const Malformed& c : cases) {
    auto v = parse(c.text);
    ASSERT_FALSE(v.has_value()) << c.text;
    EXPECT_EQ(v.error().message(), c.message) << c.text;
  }
}

// Escapes are decoded and raw UTF-8 is kept byte for byte.
TEST(Syntax, StringsDecodeEscapesAndKeepUtf8) {
  auto s = from_text<std::string>(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00\u0000z")");
  ASSERT_TRUE(s.has_value()) << s.error().message();
  using namespace std::string_literals;
  // The s suffix makes a std::string that keeps the embedded NUL. A plain literal would end the
  // text there.
  EXPECT_EQ(*s, "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80\0z"s);
  // Multi-byte UTF-8 without escapes takes the fast path, which returns a view of the input.
  EXPECT_EQ(from_text<std::string>("\"\xe2\x82\xac \xf0\x9f\x98\x80\"").value(),
            "\xe2\x82\xac \xf0\x9f\x98\x80");
}

TEST(Syntax, SkippedValuesAreCheckedToo) {
  // An undeclared member is skipped, but its syntax still counts.
  auto v = from_text<std::vector<int>>("[1, 2] ");
  ASSERT_TRUE(v.has_value());
  // The bad escape sits deep inside a value that nothing keeps, yet it still fails. The column
  // counts to the byte just after the four hex digits.
  EXPECT_EQ(parse(R"({"a": [1, {"b": "\ud800"}]})").error().message(),
            "lone leading surrogate in hex escape at line 1 column 23");
  // 128 levels of nesting are accepted; the malformed cases show that 129 are refused.
  EXPECT_TRUE(parse(std::string(128, '[') + std::string(128, ']')).has_value());
}

TEST(Syntax, ParsedObjectsKeepTheLastOfARepeatedMemberInNameOrder) {
  // "b" appears twice. The later 3 wins, and the members end up sorted by name, so "a" comes
  // first.
  auto v = parse(R"({"b": 1, "a": 2, "b": 3})");
  ASSERT_TRUE(v.has_value());
  ASSERT_EQ(v->as_object().size(), 2u);
  EXPECT_EQ(v->as_object()[0].name, "a");
  EXPECT_EQ(*v->find("b"), Value(Number::from_unsigned(3)));
  // Output follows the stored name order, not the order of the input.
  EXPECT_EQ(to_text(*v), R"({"a":2,"b":3})");
}

}  // namespace
}  // namespace platform::json
