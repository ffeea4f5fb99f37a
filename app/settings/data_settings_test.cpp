// The data settings on a machine without any Secret Service. The case runs in a child
// process pointed at a session bus that does not exist, so the user's own keyring is never
// reached and GLib's one bus connection belongs to that child alone.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/commands/handler.h"
#include "testing/child_process.h"
#include "testing/fake_databento.h"
#include "testing/file_text.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

TEST(NoSecretService, SettingsReadAsNoKeyAndSavingSaysWhy) {
  testing_support::TempDir dir;
  testing_support::write_file_text(dir.path() / "data-settings.json",
                                   R"({"databento_key":"db-legacy","databento_serves_opra":true})");

  const std::string answer = testing_support::in_child([&] {
    const std::string bus = "unix:path=" + (dir.path() / "no-bus").string();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    testing_support::fake_databento::FakeDatabento fake("db-key");
    AppState state(dir.path());
    testing_support::ScriptedSaveDialog dialog;
    Handler handler(state, dialog, VendorAddresses{.databento = {.base_url = fake.base_url()}});
    testing_support::TestHost host([&](platform::ipc::Request& r) { return handler.handle(r); });
    // The file's older key still counts: the store holds nothing.
    std::string out = describe(host.call("data_settings")) + "\n";
    out += describe(host.call("clear_databento_key")) + "\n";
    return out + describe(host.call("save_databento_key", R"({"key":"db-key"})"));
  });
  EXPECT_EQ(answer,
            R"(resolved {"databento_key_set":true,"databento_serves_opra":true})"
            "\n"
            R"(resolved {"databento_key_set":false,"databento_serves_opra":false})"
            "\n"
            R"(rejected {"detail":{"detail":"no keyring (Secret Service) is running, so the key )"
            R"(cannot be saved","error":"io"},"error":"settings"})");
}

}  // namespace
}  // namespace quandrel_lib
