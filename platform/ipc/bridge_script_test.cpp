// The bridge script's build-time hash, checked against node's own SHA-256; the prelude.
#include "platform/ipc/bridge_script.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/node_tool.h"
#include "testing/temp_dir.h"

namespace platform::ipc {
namespace {

// Writes the built bridge text to a file and has node hash it. The C++ hash must equal node's
// base64 digest wrapped as a CSP source, and the text must name the receive entry point.
TEST(BridgeScript, TheHashIsTheSha256OfTheTextAsBuilt) {
  testing_support::TempDir dir;
  auto file = dir.path() / "bridge.js";
  std::ofstream(file, std::ios::binary) << bridge_script();
  auto digest = testing_support::run_node("sha256.mjs", {file.string()});
  ASSERT_TRUE(digest.has_value()) << digest.error();
  EXPECT_EQ(bridge_script_hash(), "'sha256-" + *digest + "'");
  EXPECT_TRUE(bridge_script().find("__QUANDREL_RECEIVE__") != std::string_view::npos);
}

// A plain hex key comes out as a quoted JSON string inside the boot object.
TEST(BridgeScript, ThePreludeHandsOverTheKeyAsAJsonString) {
  EXPECT_EQ(bridge_prelude("0a1b"), "window.__QUANDREL_BOOT__ = {key: \"0a1b\"};");
}

}  // namespace
}  // namespace platform::ipc
