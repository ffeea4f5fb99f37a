/*
 * Checks Vendor's JSON form in both directions: each of the three values writes its tagged text
 * and reads back equal.
 */
#include "app/loading/vendor.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"

namespace quandrel_lib {
namespace {

using thetadata::ApiVersion;

TEST(VendorJson, TaggedByVendorWithTheVersionBesideIt) {
  const std::pair<Vendor, const char*> cases[] = {
      {vendor::ThetaData{ApiVersion::V2}, R"({"vendor":"theta","version":"v2"})"},
      {vendor::ThetaData{ApiVersion::V3}, R"({"vendor":"theta","version":"v3"})"},
      {vendor::Databento{}, R"({"vendor":"databento"})"},
  };
  for (const auto& [vendor, text] : cases) {
    EXPECT_EQ(platform::json::to_text(vendor), text);
    // value() throws if the text is refused, which fails the test.
    EXPECT_EQ(platform::json::from_text<Vendor>(text).value(), vendor) << text;
  }
}

}  // namespace
}  // namespace quandrel_lib
