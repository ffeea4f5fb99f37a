/*
 * Checks the CSV primitives: escape quotes a field only for a comma, double quote, line feed or
 * carriage return, doubling inner quotes, and row joins escaped cells with commas and one line
 * feed, appending to whatever the buffer holds.
 */
#include "engine/export_/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::export_ {
namespace {

TEST(CsvEscape, QuotesOnlyForTheFourSpecialCharacters) {
  struct Case {
    std::string field;
    std::string written;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"  spaced  ", "  spaced  "},
      {"a;b\tc", "a;b\tc"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"Iron condor, 1 lot", "\"Iron condor, 1 lot\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rinside", "\"cr\rinside\""},
  };
  for (const Case& c : cases) {
    // The "keep|" prefix shows that escape appends rather than overwrites.
    std::string out = "keep|";
    escape(c.field, out);
    EXPECT_EQ(out, "keep|" + c.written) << c.field;
  }
}

TEST(CsvRow, SeparatesWithCommasAndEndsWithOneLineFeed) {
  struct Case {
    std::vector<std::string> cells;
    std::string written;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, "a,b,c\n"},  {{}, "\n"}, {{""}, "\n"}, {{"", ""}, ",\n"},
      {{"x,y", "z"}, "\"x,y\",z\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    row(c.cells, out);
    EXPECT_EQ(out, c.written);
  }
}

TEST(CsvRow, AppendsWithoutClearing) {
  std::string out;
  row(std::vector<std::string>{"h1", "h2"}, out);
  row(std::vector<std::string>{"1", "2"}, out);
  EXPECT_EQ(out, "h1,h2\n1,2\n");
}

}  // namespace
}  // namespace engine::export_
