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
#include "testing/peak_memory.h"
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

// A data-settings.json of 1 GiB (sparse) is refused by the commands that read it, without
// being read into memory (nor the credential store reached), and left as it is.
TEST(NoSecretService, AOneGibSettingsFileIsRefusedInBoundedMemory) {
  testing_support::TempDir dir;
  const std::filesystem::path file = dir.path() / "data-settings.json";
  constexpr std::uint64_t kGib = std::uint64_t{1} << 30;
  testing_support::write_sparse_file(file, kGib);

  const std::string answer = testing_support::in_child([&] {
    const std::string bus = "unix:path=" + (dir.path() / "no-bus").string();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    AppState state(dir.path());
    testing_support::ScriptedSaveDialog dialog;
    Handler handler(state, dialog);
    testing_support::TestHost host([&](platform::ipc::Request& r) { return handler.handle(r); });
    std::string out;
    const auto growth = testing_support::peak_growth([&] {
      out =
          describe(host.call("data_settings")) + "\n" + describe(host.call("clear_databento_key"));
    });
    return out + "\n" + (growth && *growth < (std::uint64_t{64} << 20) ? "bounded" : "unbounded");
  });
  const std::string refused = R"(rejected {"detail":{"detail":{"limit":1048576,"path":)" +
                              platform::json::to_text(file.string()) +
                              R"(,"size":1073741824},"error":"too_large"},"error":"settings"})";
  EXPECT_EQ(answer, refused + "\n" + refused + "\nbounded");
  EXPECT_EQ(std::filesystem::file_size(file), kGib);
}

}  // namespace
}  // namespace quandrel_lib
