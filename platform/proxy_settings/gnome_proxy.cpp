/*
 * Reads GNOME's proxy settings from GSettings into a GnomeProxy, and maps mode texts to ProxyMode
 * and back. read_gnome_proxy takes the default schema source and opens the root schema through
 * Schema::open. It reads that schema's three keys, then opens each child schema the same way for
 * its host and port. Each Schema owns its looked-up schema and a GSettings bound to it. Every read
 * goes through value_of, which checks the key and its type and, when either check fails, leaves
 * the target untouched so the field keeps its default.
 */
#include "platform/proxy_settings/gnome_proxy.h"

#include <gio/gio.h>

#include <array>
#include <memory>
#include <utility>

namespace platform::proxy_settings {
namespace {

// The one table that both mode_name and mode_named search, so each stays the other's inverse;
// names match case-sensitively, so "Manual" names no mode.
constexpr std::array<std::pair<ProxyMode, std::string_view>, 3> kModeNames{{
    {ProxyMode::None, "none"},
    {ProxyMode::Manual, "manual"},
    {ProxyMode::Auto, "auto"},
}};

// Deleters for unique_ptr, each dropping one reference with the matching GLib call, so every early
// return releases what was taken.
struct SchemaUnref {
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct KeyUnref {
  void operator()(GSettingsSchemaKey* key) const { g_settings_schema_key_unref(key); }
};
struct ObjectUnref {
  void operator()(GSettings* settings) const { g_object_unref(settings); }
};
struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// One schema, looked up in the installed ones, and its settings at the schema's own path.
class Schema {
 public:
  // Nothing when the schema is not installed, or is relocatable (has no path of its own,
  // so it holds no settings of the desktop's).
  static std::optional<Schema> open(GSettingsSchemaSource* source, const char* id) {
    // TRUE also searches the source's parents, so a schema installed in any of its directories is
    // found.
    std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
        g_settings_schema_source_lookup(source, id, TRUE));
    if (!schema || g_settings_schema_get_path(schema.get()) == nullptr) return std::nullopt;
    // With no backend and no path given, GSettings uses its default backend and the schema's own
    // path, which the check above requires to exist.
    std::unique_ptr<GSettings, ObjectUnref> settings(
        g_settings_new_full(schema.get(), nullptr, nullptr));
    return Schema(std::move(schema), std::move(settings));
  }

  // Each read overload leaves `out` as it was when value_of answers nothing, so a missing or
  // differently typed key keeps the caller's default.
  void read(const char* key, std::string& out) const {
    if (const Variant value = value_of(key, G_VARIANT_TYPE_STRING)) {
      out = g_variant_get_string(value.get(), nullptr);
    }
  }

  void read(const char* key, std::int32_t& out) const {
    if (const Variant value = value_of(key, G_VARIANT_TYPE_INT32)) {
      out = g_variant_get_int32(value.get());
    }
  }

  void read(const char* key, std::vector<std::string>& out) const {
    if (const Variant value = value_of(key, G_VARIANT_TYPE_STRING_ARRAY)) {
      gsize count = 0;
      // The array belongs to the caller but its strings belong to the variant, so assign copies
      // them before g_free drops only the array.
      const gchar** texts = g_variant_get_strv(value.get(), &count);
      out.assign(texts, texts + count);
      g_free(texts);
    }
  }

  // Host and port are read independently: a port of another type still lets the host through,
  // giving for example {"proxy.corp", 0}.
  void read(ProxyHost& out) const {
    read("host", out.host);
    read("port", out.port);
  }

 private:
  Schema(std::unique_ptr<GSettingsSchema, SchemaUnref> schema,
         std::unique_ptr<GSettings, ObjectUnref> settings)
      : schema_(std::move(schema)), settings_(std::move(settings)) {}

  // The key's value when the schema has the key with this type; GSettings would end the
  // process on reading any other.
  Variant value_of(const char* name, const GVariantType* type) const {
    // Both checks consult only the schema, so nothing is read from the backend until the name and
    // type are known to match.
    if (!g_settings_schema_has_key(schema_.get(), name)) return nullptr;
    const std::unique_ptr<GSettingsSchemaKey, KeyUnref> key(
        g_settings_schema_get_key(schema_.get(), name));
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(key.get()), type)) {
      return nullptr;
    }
    // g_settings_get_value hands over a new reference, which Variant then owns.
    return Variant(g_settings_get_value(settings_.get(), name));
  }

  std::unique_ptr<GSettingsSchema, SchemaUnref> schema_;
  std::unique_ptr<GSettings, ObjectUnref> settings_;
};

// A child schema that is absent or relocatable is skipped, leaving `out` with an empty host and
// port 0.
void read_child(GSettingsSchemaSource* source, const char* id, ProxyHost& out) {
  if (const auto child = Schema::open(source, id)) child->read(out);
}

}  // namespace

std::string_view mode_name(ProxyMode mode) {
  for (const auto& [value, name] : kModeNames) {
    if (value == mode) return name;
  }
  // Reached only by a ProxyMode outside the table, such as one cast from another number.
  return "none";
}

std::optional<ProxyMode> mode_named(std::string_view name) {
  for (const auto& [value, known] : kModeNames) {
    if (known == name) return value;
  }
  return std::nullopt;
}

std::optional<GnomeProxy> read_gnome_proxy() {
  // Borrowed; none when no schema is installed anywhere.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return std::nullopt;
  const auto root = Schema::open(source, "org.gnome.system.proxy");
  if (!root) return std::nullopt;

  GnomeProxy out;
  std::string mode;
  root->read("mode", mode);
  // A missing "mode" leaves the text empty, which names no mode, so the result is None, as it is
  // for an unknown text like "Manual".
  out.mode = mode_named(mode).value_or(ProxyMode::None);
  root->read("autoconfig-url", out.autoconfig_url);
  root->read("ignore-hosts", out.ignore_hosts);
  // Each child schema is opened on its own, so one that is missing empties only its host and does
  // not void the whole result.
  read_child(source, "org.gnome.system.proxy.http", out.http);
  read_child(source, "org.gnome.system.proxy.https", out.https);
  read_child(source, "org.gnome.system.proxy.socks", out.socks);
  return out;
}

}  // namespace platform::proxy_settings
