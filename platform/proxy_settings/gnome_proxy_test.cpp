// Against GSettings itself: the memory backend with GNOME's own schema (testing/
// gnome_proxy_settings.h), and, each in a fresh process of its own (GSettings finds its
// schemas and backend once per process), a machine without the schema, one without a
// session and one with a schema that differs from GNOME's.
#include "platform/proxy_settings/gnome_proxy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "testing/gnome_proxy_settings.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace platform::proxy_settings {
namespace {

using testing_support::TempDir;
using testing_support::write_gnome_proxy;

[[maybe_unused]] const auto* const kSchemas =
    ::testing::AddGlobalTestEnvironment(new testing_support::GnomeProxySchemas);

// Runs `check` in a new process started afresh; the test fails unless it answers true
// (and says why on standard error otherwise). Locals of `check` are destroyed before the
// process ends, so its temporary folders go with it.
void in_fresh_process(const std::function<bool()>& check) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(check() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

void print(const GnomeProxy& got) {
  std::fprintf(stderr, "mode %s, url '%s', %zu ignored, http '%s':%d\n",
               std::string(mode_name(got.mode)).c_str(), got.autoconfig_url.c_str(),
               got.ignore_hosts.size(), got.http.host.c_str(), got.http.port);
}

TEST(ModeNames, AreTheSchemasAndReadBack) {
  for (ProxyMode mode : {ProxyMode::None, ProxyMode::Manual, ProxyMode::Auto}) {
    EXPECT_EQ(mode_named(mode_name(mode)), mode);
  }
  EXPECT_EQ(mode_name(ProxyMode::Manual), "manual");
  EXPECT_FALSE(mode_named("Manual"));
  EXPECT_FALSE(mode_named(""));
}

TEST(ReadGnomeProxy, ReadsEveryKeyAsStored) {
  const GnomeProxy values[] = {
      {.mode = ProxyMode::Manual,
       .autoconfig_url = "http://wpad.corp/proxy.pac",
       .ignore_hosts = {"localhost", "*.corp", "10.0.0.0/8", "::1"},
       .http = {"proxy.corp", 3128},
       .https = {" secure.corp ", 0},
       .socks = {"fe80::1", 65535}},
      {.mode = ProxyMode::Auto, .ignore_hosts = {}, .http = {"", 8080}},
  };
  for (const GnomeProxy& written : values) {
    ASSERT_TRUE(write_gnome_proxy(written)) << write_gnome_proxy(written).error();
    const auto got = read_gnome_proxy();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, written);
  }
}

TEST(ReadGnomeProxy, ManyThreadsAtOnce) {
  const GnomeProxy written{
      .mode = ProxyMode::Manual, .ignore_hosts = {"*.local"}, .https = {"secure.corp", 8443}};
  ASSERT_TRUE(write_gnome_proxy(written));
  std::vector<int> same(8, 0);
  {
    std::vector<std::jthread> readers;
    for (int& count : same) {
      readers.emplace_back([&count, &written] {
        for (int i = 0; i < 25; ++i) count += read_gnome_proxy() == written ? 1 : 0;
      });
    }
  }
  for (int count : same) EXPECT_EQ(count, 25);
}

TEST(ReadGnomeProxy, NoSchemaMeansNoSettings) {
  in_fresh_process([] {
    const TempDir empty;
    setenv("GSETTINGS_SCHEMA_DIR", empty.path().c_str(), 1);
    setenv("XDG_DATA_DIRS", empty.path().c_str(), 1);
    setenv("XDG_DATA_HOME", empty.path().c_str(), 1);
    const auto got = read_gnome_proxy();
    if (got) print(*got);
    return !got;
  });
}

TEST(ReadGnomeProxy, NoSessionReadsTheDefaults) {
  in_fresh_process([] {
    // GSettings' own choice of backend (dconf, where installed), with no session bus to
    // reach and no stored values of the user.
    const TempDir home;
    unsetenv("GSETTINGS_BACKEND");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home.path() / "no-bus").string()).c_str(),
           1);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
      setenv(name, home.path().c_str(), 1);
    }
    const auto got = read_gnome_proxy();
    if (!got) return false;
    print(*got);
    return got->mode == ProxyMode::None && got->http.port == 8080;  // the schema's defaults
  });
}

TEST(ReadGnomeProxy, ASchemaUnlikeGnomesLeavesOutWhatItLacks) {
  in_fresh_process([] {
    const TempDir schemas;
    std::ofstream(schemas.path() / "other.gschema.xml") << R"(<schemalist>
  <schema id="org.gnome.system.proxy" path="/system/proxy/">
    <key name="mode" type="s"><default>'manual'</default></key>
    <key name="ignore-hosts" type="s"><default>'not a list'</default></key>
  </schema>
  <schema id="org.gnome.system.proxy.http" path="/system/proxy/http/">
    <key name="host" type="s"><default>'proxy.corp'</default></key>
    <key name="port" type="u"><default>3128</default></key>
  </schema>
  <schema id="org.gnome.system.proxy.socks">
    <key name="host" type="s"><default>'socks.corp'</default></key>
    <key name="port" type="i"><default>1080</default></key>
  </schema>
</schemalist>
)";
    const auto compiled =
        testing_support::run_program({"glib-compile-schemas", schemas.path().string()});
    if (!compiled) {
      std::fprintf(stderr, "%s\n", compiled.error().c_str());
      return false;
    }
    setenv("GSETTINGS_SCHEMA_DIR", schemas.path().c_str(), 1);
    setenv("XDG_DATA_DIRS", schemas.path().c_str(), 1);
    setenv("XDG_DATA_HOME", schemas.path().c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    const auto got = read_gnome_proxy();
    if (!got) return false;
    print(*got);
    // The port of another type, the missing https schema and the relocatable socks one
    // are left out.
    return *got == GnomeProxy{.mode = ProxyMode::Manual, .http = {"proxy.corp", 0}};
  });
}

}  // namespace
}  // namespace platform::proxy_settings
