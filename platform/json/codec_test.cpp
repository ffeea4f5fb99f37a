// Lists read from text take their room once from a sample of their first elements: the
// same values as element by element, and room bounded by the text whatever follows the
// sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/json.h"

namespace platform::json {
namespace {

std::string list_text(const std::vector<std::string>& items) {
  std::string text = "[";
  for (const std::string& item : items) text += (text.size() > 1 ? "," : "") + ("\"" + item + "\"");
  return text + "]";
}

TEST(ListRoom, ReadsEveryElementWhateverTheSampleSuggests) {
  // Short elements, then long ones: the sample's estimate falls short and the list grows.
  std::vector<std::string> short_then_long(64, "a");
  for (int i = 0; i < 500; ++i) short_then_long.push_back(std::string(100, 'b'));
  // Long elements, then short ones: the estimate is too large.
  std::vector<std::string> long_then_short(64, std::string(100, 'c'));
  for (int i = 0; i < 5000; ++i) long_then_short.push_back("d");
  for (const auto& items : {short_then_long, long_then_short}) {
    const std::string text = list_text(items);
    auto read = from_text<std::vector<std::string>>(text);
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(*read, items);
  }
}

TEST(ListRoom, TinyElementsThenAHugeOneTakeRoomBoundedByTheText) {
  std::vector<std::string> items(64, "");
  items.push_back(std::string(1 << 20, 'x'));
  const std::string text = list_text(items);
  auto read = from_text<std::vector<std::string>>(text);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, items);
  EXPECT_LE(read->capacity() * sizeof(std::string), 2 * text.size());
}

TEST(ListRoom, NestedListsAndErrorsAreReadAsBefore) {
  std::string text = "[";
  for (int i = 0; i < 100; ++i) text += std::string(i ? "," : "") + "[1,2,3]";
  auto nested = from_text<std::vector<std::vector<int>>>(text + "]");
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(nested->size(), 100u);
  EXPECT_EQ(nested->back(), (std::vector<int>{1, 2, 3}));
  auto cut = from_text<std::vector<std::vector<int>>>(text + ",[4,");
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error().message(), "EOF while parsing a value at line 1 column 804");
}

}  // namespace
}  // namespace platform::json
