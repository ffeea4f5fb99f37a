#include "feed/http/percent_encoding.h"

#include <gtest/gtest.h>

namespace feed::http {
namespace {

TEST(PercentEncoded, KeepsTheUnreservedBytesOnly) {
  EXPECT_EQ(percent_encoded("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percent_encoded(": /+%=\x7F\xC3\xA9"), "%3A%20%2F%2B%25%3D%7F%C3%A9");
  EXPECT_EQ(percent_encoded("SPY&date=1 #/%*"), "SPY%26date%3D1%20%23%2F%25%2A");
  EXPECT_EQ(percent_encoded(std::string_view("\0\n", 2)), "%00%0A");
  EXPECT_EQ(percent_encoded(""), "");
}

}  // namespace
}  // namespace feed::http
