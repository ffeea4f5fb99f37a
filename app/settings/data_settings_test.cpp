// The data settings on a machine without any Secret Service. The case runs in a child
// process pointed at a session bus that does not exist, so the user's own keyring is never
// reached and GLib's one bus connection belongs to that child alone.
#include "app/settings/data_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "testing/child_process.h"
#include "testing/fake_databento.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quandrel_lib::settings {
namespace {

TEST(NoSecretService, SettingsReadAsNoKeyAndSavingSaysWhy) {
  testing_support::TempDir dir;
  const Settings settings(dir.path() / "data-settings.json");
  testing_support::write_file_text(settings.path(),
                                   R"({"databento_key":"db-legacy","databento_serves_opra":true})");

  const std::string answer = testing_support::in_child([&] {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir.path() / "no-bus").string()).c_str(),
             1);
    std::string out;
    // The file's older key still counts: the store holds nothing.
    out += platform::json::to_text(data_settings(settings).value()) + "\n";
    out += platform::json::to_text(clear_databento_key(settings).value()) + "\n";
    testing_support::fake_databento::FakeDatabento fake("db-key");
    auto saved = save_databento_key(settings, "db-key", fake.base_url());
    out += saved ? "saved" : platform::json::to_text(to_wire(saved.error()));
    return out;
  });
  EXPECT_EQ(answer,
            R"({"databento_key_set":true,"databento_serves_opra":true})"
            "\n"
            R"({"databento_key_set":false,"databento_serves_opra":false})"
            "\n"
            R"({"detail":{"detail":"Could not connect: No such file or directory","error":"io"},)"
            R"("error":"settings"})");
}

}  // namespace
}  // namespace quandrel_lib::settings
