/*
 * Points GSettings at a test schema directory and an in-memory backend, writes GNOME proxy
 * settings there, and asks GIO's GNOME proxy resolver what it makes of them.
 * GnomeProxySchemas::SetUp sets the environment; GSettings must not have been used before this.
 * write_gnome_proxy checks for this by refusing to write unless the default backend is the memory
 * backend. It then writes the root schema's keys and the keys of the three per-protocol child
 * schemas. Failures come back as messages in std::expected instead of aborting the test.
 */
#include "testing/gnome_proxy_settings.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {
namespace {

using platform::proxy_settings::GnomeProxy;
using platform::proxy_settings::ProxyHost;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, ObjectUnref>;

// The lookup is recursive, so parent schema sources are searched as well as the default one. The
// settings object keeps its own reference to the schema, which is why the schema is released here.
std::expected<Settings, std::string> settings_of(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source == nullptr ? nullptr : g_settings_schema_source_lookup(source, id, TRUE);
  if (schema == nullptr) {
    return std::unexpected(std::string("GSettings finds no schema ") + id + " (is " +
                           gnome_schema_dir() + " built?)");
  }
  Settings settings(g_settings_new_full(schema, nullptr, nullptr));
  g_settings_schema_unref(schema);
  return settings;
}

// The first key GSettings refused, as a failure.
std::expected<void, std::string> refused(std::initializer_list<std::pair<bool, const char*>> sets) {
  // All values have already been written when the list was built, so a refused key does not stop
  // later keys from being written. Only the first refusal is reported.
  for (const auto& [written, key] : sets) {
    if (!written) return std::unexpected(std::string("GSettings refused the value of ") + key);
  }
  return {};
}

std::expected<void, std::string> write_host(const char* id, const ProxyHost& host) {
  auto settings = settings_of(id);
  if (!settings) return std::unexpected(settings.error());
  return refused({{g_settings_set_string(settings->get(), "host", host.host.c_str()), "host"},
                  {g_settings_set_int(settings->get(), "port", host.port), "port"}});
}

}  // namespace

void GnomeProxySchemas::SetUp() {
  // Both variables are read when GSettings first picks its backend and schema source, so they must
  // be set before any GSettings use in the process.
  setenv("GSETTINGS_SCHEMA_DIR", gnome_schema_dir(), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
}

const char* gnome_schema_dir() { return QUANDREL_GNOME_SCHEMA_DIR; }

std::expected<void, std::string> write_gnome_proxy(const GnomeProxy& settings) {
  // The backend returned is a new reference, which the unique_ptr releases.
  const std::unique_ptr<GSettingsBackend, ObjectUnref> backend(g_settings_backend_get_default());
  if (std::string_view(G_OBJECT_TYPE_NAME(backend.get())) != "GMemorySettingsBackend") {
    return std::unexpected(std::string("GSettings uses ") + G_OBJECT_TYPE_NAME(backend.get()) +
                           ", not the memory backend: GnomeProxySchemas came too late");
  }
  auto root = settings_of("org.gnome.system.proxy");
  if (!root) return std::unexpected(root.error());
  const std::string mode(platform::proxy_settings::mode_name(settings.mode));
  std::vector<const gchar*> hosts;
  for (const auto& host : settings.ignore_hosts) hosts.push_back(host.c_str());
  // g_settings_set_strv needs a null-terminated array. The pointers point into
  // settings.ignore_hosts, which outlives the call.
  hosts.push_back(nullptr);
  if (auto root_written = refused(
          {{g_settings_set_string(root->get(), "mode", mode.c_str()), "mode"},
           {g_settings_set_string(root->get(), "autoconfig-url", settings.autoconfig_url.c_str()),
            "autoconfig-url"},
           {g_settings_set_strv(root->get(), "ignore-hosts", hosts.data()), "ignore-hosts"}});
      !root_written) {
    return root_written;
  }
  for (const auto& [id, host] : {std::pair{"org.gnome.system.proxy.http", &settings.http},
                                 std::pair{"org.gnome.system.proxy.https", &settings.https},
                                 std::pair{"org.gnome.system.proxy.socks", &settings.socks}}) {
    if (auto written = write_host(id, *host); !written) return written;
  }
  return {};
}

std::expected<std::vector<std::string>, std::string> gnome_resolver_proxies(std::string_view url) {
  // The default resolver is requested only for its side effect of registering the extension point.
  // The GNOME implementation is then created by name so that another resolver cannot be chosen
  // instead.
  g_proxy_resolver_get_default();  // loads GIO's modules, glib-networking's among them
  GIOExtensionPoint* point = g_io_extension_point_lookup(G_PROXY_RESOLVER_EXTENSION_POINT_NAME);
  GIOExtension* gnome =
      point == nullptr ? nullptr : g_io_extension_point_get_extension_by_name(point, "gnome");
  if (gnome == nullptr) {
    return std::unexpected(std::string(
        "GIO has no GNOME proxy resolver: install glib-networking (scripts/packages/proxy.txt)"));
  }
  const std::unique_ptr<GProxyResolver, ObjectUnref> resolver(
      G_PROXY_RESOLVER(g_object_new(g_io_extension_get_type(gnome), nullptr)));
  GError* error = nullptr;
  gchar** answer =
      g_proxy_resolver_lookup(resolver.get(), std::string(url).c_str(), nullptr, &error);
  if (answer == nullptr) {
    std::string message = error == nullptr ? "no answer" : error->message;
    g_clear_error(&error);
    return std::unexpected("GNOME's resolver fails on " + std::string(url) + ": " + message);
  }
  // The strings are copied out before g_strfreev releases the array.
  std::vector<std::string> out(answer, answer + g_strv_length(answer));
  g_strfreev(answer);
  return out;
}

}  // namespace testing_support
