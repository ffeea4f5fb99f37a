// The texts between the bridge and a host.
#include "platform/ipc/wire.h"

#include <gtest/gtest.h>

namespace platform::ipc {
namespace {

TEST(Wire, ARequestGivesItsKeyCommandAndTheArgumentTextAsSent) {
  auto r = decode_request(R"(["k3y","price_option",{"req":{"spot":100,"s":"\u00e9"}}])");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->key, "k3y");
  EXPECT_EQ(r->command, "price_option");
  EXPECT_EQ(r->arguments, R"({"req":{"spot":100,"s":"\u00e9"}})");

  // The escaped quote is decoded in the command, and the space inside [1, 2] survives because the
  // arguments are a slice of the text, not re-encoded.
  auto escaped = decode_request(R"(["k","a\"b",[1, 2]])");
  ASSERT_TRUE(escaped.has_value());
  EXPECT_EQ(escaped->command, "a\"b");
  EXPECT_EQ(escaped->arguments, "[1, 2]");
}

// What the arguments hold is the command's to read, and to refuse by their name: the
// request is only delimited here, whatever its arguments' strings and depth.
TEST(Wire, TheArgumentsArePassedOnUncheckedWithinTheirBrackets) {
  // 200000 brackets pass because end_of_value only counts them in one loop, with no depth limit.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string cases[] = {
      R"({"req":{"name":"\ud800"}})",           // a lone surrogate, as a broken emoji arrives
      R"({"req":"\udc00\ud800","x":"\uZZ"})",  // and other broken escapes
      "{\"req\":\"\xff\xfe\"}",              // bytes that are not UTF-8
      "{\"req\":" + std::string(127, '[') + std::string(127, ']') + "}",
      deep,
      R"({"req":"a ] } \" [ {"})",  // brackets and an escaped quote inside a string
      R"("a string \\")",
      R"([])",
  };
  for (const std::string& arguments : cases) {
    // Each case is wrapped as the third element of a request and must come back byte for byte.
    const std::string text = R"(["k","c",)" + arguments + "]";
    auto r = decode_request(text);
    ASSERT_TRUE(r.has_value()) << arguments.substr(0, 80) << ": " << r.error();
    EXPECT_EQ(r->key, "k");
    EXPECT_EQ(r->command, "c");
    EXPECT_EQ(r->arguments, arguments);
  }
  // Whitespace around the value is excluded: the slice runs from the value's first character to
  // where end_of_value stops.
  auto spaced = decode_request("[\"k\",\"c\", {\"a\":[1]} \n]");
  ASSERT_TRUE(spaced.has_value());
  EXPECT_EQ(spaced->arguments, R"({"a":[1]})");
}

TEST(Wire, AnyOtherShapeIsRefusedWithTheReadersReason) {
  // Columns are the 1-based position of the offending character, or the text's length at EOF: in
  // ["k","c",{ the unclosed object is reported at column 10, the end of the text.
  const std::pair<const char*, const char*> cases[] = {
      {"", "unreadable request: EOF while parsing a value at line 1 column 0"},
      {"{}", "unreadable request: invalid type: map, expected a sequence at line 1 column 1"},
      {R"([1,"c",{}])",
       "unreadable request: invalid type: integer `1`, expected a string at line 1 column 2"},
      {R"(["k"])", "unreadable request: the request ends early at line 1 column 5"},
      {R"(["k","c"])", "unreadable request: the request has no arguments at line 1 column 9"},
      {R"(["k","c",{},1])", "unreadable request: trailing characters at line 1 column 13"},
      {R"(["k","c",{)", "unreadable request: EOF while parsing an object at line 1 column 10"},
      {R"(["k","c",{}] x)", "unreadable request: trailing characters at line 1 column 14"},
      {R"(["k","c",)", "unreadable request: EOF while parsing a value at line 1 column 9"},
      {R"(["k","c",[{"a":"]"})", "unreadable request: EOF while parsing a list at line 1 column 19"},
      {R"(["k","c","\"])", "unreadable request: EOF while parsing a string at line 1 column 13"},
      {R"(["k","c",{}}])", "unreadable request: expected `,` or `]` at line 1 column 12"},
      {R"(["\ud800","c",{}])",
       "unreadable request: lone leading surrogate in hex escape at line 1 column 8"},
  };
  // Unlike the arguments, the key is decoded by the reader, so the lone surrogate in the last case
  // is refused; the bracket inside "]" and the escaped quote in "\" keep their values open until
  // EOF.
  for (auto [text, reason] : cases) {
    auto r = decode_request(text);
    ASSERT_FALSE(r.has_value()) << text;
    EXPECT_EQ(r.error(), reason) << text;
  }
}

TEST(Wire, AnAnswerCarriesTheBatchToWaitForAndTheValue) {
  // after is written in decimal, ok as a JSON literal, and value is spliced in unchanged.
  EXPECT_EQ(encode_answer(0, true, "null"), "[0,true,null]");
  EXPECT_EQ(encode_answer(12, false, R"({"error":"internal"})"),
            R"([12,false,{"error":"internal"}])");
}

}  // namespace
}  // namespace platform::ipc
