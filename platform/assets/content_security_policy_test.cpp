// The page's policy: the configuration's text with the bridge script's hash in script-src.
#include "platform/assets/content_security_policy.h"

#include <gtest/gtest.h>

#include "platform/ipc/bridge_script.h"

namespace platform::assets {
namespace {

TEST(ContentSecurityPolicy, ThePageHeaderIsTheConfiguredTextWithTheBridgeHash) {
  EXPECT_EQ(page_policy(), "default-src 'self'; script-src 'self' " +
                               std::string(platform::ipc::bridge_script_hash()) +
                               "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
                               "font-src 'self'; connect-src ipc: http://ipc.localhost");
}

}  // namespace
}  // namespace platform::assets
