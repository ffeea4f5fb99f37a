// The per-run invoke key and its comparison.
#include "platform/ipc/invoke_key.h"

#include <gtest/gtest.h>

namespace platform::ipc {
namespace {

// Two draws that differ show the key is not a fixed value; 64 lower-case hex digits follow from 32
// bytes at two digits each.
TEST(InvokeKey, EachKeyIsFreshAndSixtyFourHexDigits) {
  auto a = new_invoke_key(), b = new_invoke_key();
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->size(), 64u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
}

// A key differing in its last or first digit, a prefix, an extension by one digit and the empty
// string are each refused.
TEST(InvokeKey, OnlyTheWholeKeyIsAccepted) {
  const std::string key = "00112233445566778899aabbccddeeff";
  EXPECT_TRUE(is_invoke_key(key, key));
  EXPECT_FALSE(is_invoke_key(key, "00112233445566778899aabbccddeefe"));
  EXPECT_FALSE(is_invoke_key(key, "10112233445566778899aabbccddeeff"));
  EXPECT_FALSE(is_invoke_key(key, key.substr(0, 31)));
  EXPECT_FALSE(is_invoke_key(key, key + "0"));
  EXPECT_FALSE(is_invoke_key(key, ""));
}

}  // namespace
}  // namespace platform::ipc
