/*
 * Tests which error_type values make header_error fail and how a long one is cut, and from which
 * pages next_page gets a link.
 */
#include "thetadata/v2/envelope.h"

#include <gtest/gtest.h>

#include "platform/unicode/text.h"
#include "thetadata/test_support.h"

namespace thetadata::v2 {
namespace {

TEST(HeaderError, OnlyARealErrorTypeFails) {
  EXPECT_EQ(header_error(std::nullopt), std::nullopt);
  EXPECT_EQ(header_error(Header{}), std::nullopt);
  // Both the text null and an empty string count as no error.
  EXPECT_EQ(header_error(Header{"null", std::nullopt}), std::nullopt);
  EXPECT_EQ(header_error(Header{"", std::nullopt}), std::nullopt);
  EXPECT_EQ(header_error(Header{"NO_DATA", std::nullopt}),
            ThetaError::parse("terminal reported NO_DATA"));
  // A long error type is quoted by its first code points only.
  EXPECT_EQ(header_error(Header{std::string(1 << 20, 'E'), std::nullopt}),
            ThetaError::parse("terminal reported " +
                              std::string(platform::unicode::kQuotedCodePoints, 'E') + "\u2026"));
}

TEST(NextPage, ReadsTheHeaderOfAnyReadablePage) {
  // The header may follow the response.
  EXPECT_EQ(next_page(R"({"response":[1,2],"header":{"next_page":"http://127.0.0.1:25510/p2"}})"),
            "http://127.0.0.1:25510/p2");
  EXPECT_EQ(next_page(R"({"header":{"next_page":null},"response":[]})"), std::nullopt);
  EXPECT_EQ(next_page(R"({"response":[]})"), std::nullopt);
  // A page broken after a valid header still gives nothing, because the whole page must read.
  EXPECT_EQ(next_page(R"({"header":{"next_page":"x"},"response":[})"), std::nullopt);
  // A top-level array is no EnvelopeHeader.
  EXPECT_EQ(next_page("[]"), std::nullopt);
}

}  // namespace
}  // namespace thetadata::v2
