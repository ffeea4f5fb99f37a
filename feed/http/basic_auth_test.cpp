#include "feed/http/basic_auth.h"

#include <gtest/gtest.h>

namespace feed::http {
namespace {

TEST(Base64, StandardAlphabetWithPadding) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF", "+/8="},
  };
  for (const auto& [plain, encoded] : cases) EXPECT_EQ(base64(plain), encoded) << plain;
}

TEST(BasicAuthorization, UserNameThenColonAndEmptyPassword) {
  EXPECT_EQ(basic_authorization("db-key"), "Basic ZGIta2V5Og==");
  EXPECT_EQ(basic_authorization(""), "Basic Og==");
}

}  // namespace
}  // namespace feed::http
