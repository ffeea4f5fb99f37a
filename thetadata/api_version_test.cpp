/*
 * Checks that ApiVersion travels as its lower-case JSON name, that the parser rejects any other
 * spelling with its message, and that each version maps to its port.
 */
#include "thetadata/api_version.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"

namespace thetadata {
namespace {

using platform::json::from_text;
using platform::json::to_text;

TEST(ApiVersion, TravelsAsItsNameAndFixesThePort) {
  EXPECT_EQ(to_text(ApiVersion::V2), R"("v2")");
  EXPECT_EQ(to_text(ApiVersion::V3), R"("v3")");
  EXPECT_EQ(from_text<ApiVersion>(R"("v3")").value(), ApiVersion::V3);
  // Names are case-sensitive: "V3" is refused, with the expected names listed.
  EXPECT_EQ(from_text<ApiVersion>(R"("V3")").error().message(),
            "unknown variant `V3`, expected `v2` or `v3` at line 1 column 4");
  EXPECT_EQ(terminal_port(ApiVersion::V2), 25510);
  EXPECT_EQ(terminal_port(ApiVersion::V3), 25503);
}

}  // namespace
}  // namespace thetadata
