/*
 * Checks that basic_authorization gives the expected header value for a named user and for an
 * empty user name.
 */
#include "feed/http/basic_auth.h"

#include <gtest/gtest.h>

namespace feed::http {
namespace {

TEST(BasicAuthorization, UserNameThenColonAndEmptyPassword) {
  EXPECT_EQ(basic_authorization("db-key"), "Basic ZGIta2V5Og==");
  EXPECT_EQ(basic_authorization(""), "Basic Og==");
}

}  // namespace
}  // namespace feed::http
