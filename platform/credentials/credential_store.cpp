#include "platform/credentials/credential_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace platform::credentials {
namespace {

const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "app.quandrel.Credential",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kSchema;
}

// Takes ownership of a GError and answers its text.
std::string take_message(GError* error, std::string_view fallback) {
  if (error == nullptr) return std::string(fallback);
  std::string text = error->message;
  g_error_free(error);
  return text;
}

struct ListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
struct HashFree {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ObjectFree {
  void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

std::expected<std::optional<std::string>, std::string> read(const Entry& entry) {
  GError* error = nullptr;
  std::unique_ptr<SecretService, ObjectFree> service(
      secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error));
  if (!service) return std::unexpected(take_message(error, "the secret service is unavailable"));

  const std::string service_name(entry.service), account(entry.account);
  std::unique_ptr<GHashTable, HashFree> attributes(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(attributes.get(), const_cast<char*>("service"),
                      const_cast<char*>(service_name.c_str()));
  g_hash_table_insert(attributes.get(), const_cast<char*>("account"),
                      const_cast<char*>(account.c_str()));

  // Search locked items too (without trying to unlock them, which would prompt): a locked
  // match must be reported, not mistaken for a missing entry.
  std::unique_ptr<GList, ListFree> items(secret_service_search_sync(
      service.get(), schema(), attributes.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &error));
  if (error != nullptr) return std::unexpected(take_message(error, ""));
  if (!items) return std::optional<std::string>();

  // The secrets of unlocked items come with the search; an item whose secret did not is
  // locked, even where its cached lock state has not caught up yet.
  auto* item = static_cast<SecretItem*>(items->data);
  SecretValue* value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
  if (value == nullptr) {
    return std::unexpected(std::string("the keyring holding the entry is locked"));
  }
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string secret(bytes, length);
  secret_value_unref(value);
  return std::optional<std::string>(std::move(secret));
}

std::expected<void, std::string> write(const Entry& entry, std::string_view secret) {
  const std::string service_name(entry.service), account(entry.account), text(secret);
  const std::string label = "Quandrel: " + service_name + " " + account;
  GError* error = nullptr;
  if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                  nullptr, &error, "service", service_name.c_str(), "account",
                                  account.c_str(), nullptr)) {
    return std::unexpected(take_message(error, "the entry could not be stored"));
  }
  return {};
}

std::expected<void, std::string> remove(const Entry& entry) {
  const std::string service_name(entry.service), account(entry.account);
  GError* error = nullptr;
  // A false answer without an error means there was nothing to delete.
  secret_password_clear_sync(schema(), nullptr, &error, "service", service_name.c_str(),
                             "account", account.c_str(), nullptr);
  if (error != nullptr) return std::unexpected(take_message(error, ""));
  return {};
}

}  // namespace platform::credentials
