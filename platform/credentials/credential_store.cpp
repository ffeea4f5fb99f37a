#include "platform/credentials/credential_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace platform::credentials {
namespace {

const SecretSchema* schema() {
  static const SecretSchema kSchema = {"app.quandrel.Credential",
                                       SECRET_SCHEMA_NONE,
                                       {
                                           {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       },
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
  return &kSchema;
}

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct ListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
struct HashFree {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ObjectFree {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ValueFree {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

using Error = std::unique_ptr<GError, ErrorFree>;
using Service = std::unique_ptr<SecretService, ObjectFree>;

// The entry's attributes; the table borrows the texts of `entry`'s copies.
struct Attributes {
  explicit Attributes(const Entry& entry) : service(entry.service), account(entry.account) {
    g_hash_table_insert(table.get(), const_cast<char*>("service"),
                        const_cast<char*>(service.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"),
                        const_cast<char*>(account.c_str()));
  }
  const std::string service, account;
  const std::unique_ptr<GHashTable, HashFree> table{g_hash_table_new(g_str_hash, g_str_equal)};
};

std::string text_of(const Error& error, std::string_view fallback) {
  return error ? std::string(error->message) : std::string(fallback);
}

// Whether a failure says that no Secret Service runs here at all: no provider owns its
// name on the session bus (and none can be started).
bool no_provider(const Error& error) {
  return error && error->domain == G_DBUS_ERROR &&
         (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
          error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

// The Secret Service; nothing when the machine has none (no session bus, or no provider
// on it), where reading and deleting find no entry and writing cannot keep one; or the
// store's text of another failure.
std::expected<std::optional<Service>, std::string> service_if_any(SecretServiceFlags flags) {
  GError* raw = nullptr;
  // GLib keeps the session bus once connected; without one there is no store to ask.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
  if (bus == nullptr) {
    g_clear_error(&raw);
    return std::optional<Service>();
  }
  g_object_unref(bus);
  Service service(secret_service_get_sync(flags, nullptr, &raw));
  Error error(raw);
  if (!service) {
    if (no_provider(error)) return std::optional<Service>();
    return std::unexpected(text_of(error, "the secret service is unavailable"));
  }
  return std::optional<Service>(std::move(service));
}

}  // namespace

std::expected<std::optional<std::string>, std::string> read(const Entry& entry) {
  auto service = service_if_any(SECRET_SERVICE_NONE);
  if (!service) return std::unexpected(std::move(service.error()));
  if (!*service) return std::optional<std::string>();

  const Attributes attributes(entry);
  // Search locked items too (without trying to unlock them, which would prompt): a locked
  // match must be reported, not mistaken for a missing entry.
  GError* raw = nullptr;
  std::unique_ptr<GList, ListFree> items(secret_service_search_sync(
      (*service)->get(), schema(), attributes.table.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &raw));
  const Error error(raw);
  if (no_provider(error)) return std::optional<std::string>();
  if (error) return std::unexpected(text_of(error, ""));
  if (!items) return std::optional<std::string>();

  // The secrets of unlocked items come with the search; an item whose secret did not is
  // locked, even where its cached lock state has not caught up yet.
  auto* item = static_cast<SecretItem*>(items->data);
  const std::unique_ptr<SecretValue, ValueFree> value(
      secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item));
  if (!value) return std::unexpected(std::string("the keyring holding the entry is locked"));
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return std::optional<std::string>(std::string(bytes, length));
}

std::expected<void, std::string> write(const Entry& entry, std::string_view secret) {
  auto service = service_if_any(SECRET_SERVICE_OPEN_SESSION);
  if (!service) return std::unexpected(std::move(service.error()));
  if (!*service) return std::unexpected(std::string(kNoStoreText));

  const Attributes attributes(entry);
  const std::string label = "Quandrel: " + attributes.service + " " + attributes.account;
  // The secret goes with its length, so no byte of it (a NUL included) is cut off.
  const std::unique_ptr<SecretValue, ValueFree> value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* raw = nullptr;
  if (!secret_service_store_sync((*service)->get(), schema(), attributes.table.get(),
                                 SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr,
                                 &raw)) {
    const Error error(raw);
    if (no_provider(error)) return std::unexpected(std::string(kNoStoreText));
    return std::unexpected(text_of(error, "the entry could not be stored"));
  }
  return {};
}

std::expected<void, std::string> remove(const Entry& entry) {
  auto service = service_if_any(SECRET_SERVICE_NONE);
  if (!service) return std::unexpected(std::move(service.error()));
  if (!*service) return {};

  const Attributes attributes(entry);
  GError* raw = nullptr;
  // A false answer without an error means there was nothing to delete.
  secret_service_clear_sync((*service)->get(), schema(), attributes.table.get(), nullptr, &raw);
  const Error error(raw);
  if (error && !no_provider(error)) return std::unexpected(text_of(error, ""));
  return {};
}

}  // namespace platform::credentials
