// GNOME's proxy settings for tests: GSettings on its memory backend, with the desktop's
// proxy schema (org.gnome.system.proxy, as gsettings-desktop-schemas installs it)
// compiled into the build folder at build time, and GNOME's own proxy resolver
// (glib-networking's) to ask where those settings send a URL.
//
// GSettings reads where its schemas are and which backend to use once, at its first use
// in a process. GnomeProxySchemas is a test environment: registered with
// ::testing::AddGlobalTestEnvironment in a test file, it points the process's GSettings at
// that schema folder and at the memory backend before any test runs, so the values the
// tests write live in the process alone and never reach the user's own settings.
//
// Thread safety: write_gnome_proxy from one thread at a time; reads may run beside it.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/proxy_settings/gnome_proxy.h"

namespace testing_support {

class GnomeProxySchemas : public ::testing::Environment {
 public:
  void SetUp() override;
};

// The folder holding the compiled schema (gschemas.compiled).
const char* gnome_schema_dir();

// Sets every key that platform::proxy_settings reads to `settings`. Refuses, writing
// nothing, unless the process's GSettings uses the memory backend and finds the schema
// (GnomeProxySchemas was in place before GSettings was first used).
std::expected<void, std::string> write_gnome_proxy(
    const platform::proxy_settings::GnomeProxy& settings);

// What GNOME's own resolver answers for `url` under the settings as written now: the
// proxies to try, in order ("direct://" for none), as every GNOME application gets them
// from GIO. The resolver is made anew for each call (it reads the settings when made) and
// asked directly, whatever the desktop. Fails when glib-networking's GNOME module is not
// installed, or the resolver fails.
std::expected<std::vector<std::string>, std::string> gnome_resolver_proxies(std::string_view url);

}  // namespace testing_support
