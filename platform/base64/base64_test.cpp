/*
 * Checks encode on inputs of every length modulo 3, on bytes that reach the '+' and '/'
 * characters, and on zero bytes.
 */
#include "platform/base64/base64.h"

#include <gtest/gtest.h>

namespace platform::base64 {
namespace {

TEST(Base64, StandardAlphabetWithPadding) {
  const std::pair<std::string_view, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF", "+/8="},
      {std::string_view("\0\0\0", 3), "AAAA"},
  };
  for (const auto& [plain, encoded] : cases) EXPECT_EQ(encode(plain), encoded) << plain;
}

}  // namespace
}  // namespace platform::base64
