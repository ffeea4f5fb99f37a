// The writer: escapes, UTF-8, the pretty form, and text that always reads back.
#include "platform/json/writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/json/json.h"

namespace platform::json {
namespace {

TEST(Writer, EscapesOnlyWhatJsonRequires) {
  using namespace std::string_literals;
  const std::string text = "q\" b\\ /\b\f\n\r\t\x01\x1f\0 \xc3\xa9 \xf0\x9f\x98\x80 \x7f"s;
  const std::string written = to_text(text);
  EXPECT_EQ(written,
            "\"q\\\" b\\\\ /\\b\\f\\n\\r\\t\\u0001\\u001f\\u0000 \xc3\xa9 \xf0\x9f\x98\x80 \x7f\"");
  // Reading the written text back must give the original bytes, NUL included.
  EXPECT_EQ(from_text<std::string>(written).value(), text);
}

TEST(Writer, IllFormedUtf8IsWrittenAsReplacementCharacter) {
  const std::string bad =
      "a\xff"
      "b\xc3"
      "\xed\xa0\x80"
      "c";
  const std::string written = to_text(bad);
  EXPECT_EQ(written,
            "\"a\xef\xbf\xbd"
            "b\xef\xbf\xbd"
            "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
            "c\"");
  EXPECT_TRUE(parse(written).has_value());
  // Sorting goes through a parse of the written text: it must not fail on such bytes.
  EXPECT_EQ(to_text(Value::object({{"b", Value(bad)}, {"a", Value(true)}}), {.sort_members = true}),
            "{\"a\":true,\"b\":" + written + "}");
}

TEST(Writer, PrettyFormIndentsByTwoSpaces) {
  // The members arrive as b then a, but the Value holds them sorted, so both texts list a first.
  const Value v = parse(R"({"b":[1,[],{},[2,{"c":null}]],"a":{}})").value();
  EXPECT_EQ(to_pretty_text(v),
            "{\n"
            "  \"a\": {},\n"
            "  \"b\": [\n"
            "    1,\n"
            "    [],\n"
            "    {},\n"
            "    [\n"
            "      2,\n"
            "      {\n"
            "        \"c\": null\n"
            "      }\n"
            "    ]\n"
            "  ]\n"
            "}");
  EXPECT_EQ(parse(to_pretty_text(v)).value(), v);
  EXPECT_EQ(to_text(v), R"({"a":{},"b":[1,[],{},[2,{"c":null}]]})");
  // end_array writes a newline only when the array has elements, so an empty one stays on one
  // line.
  EXPECT_EQ(to_pretty_text(Value::Array{}), "[]");
}

}  // namespace
}  // namespace platform::json
