// The data-settings commands, each a task on the pool for blocking work (the credential
// store, data-settings.json, the vendor), and their answer:
//   data_settings        Settings::read: whether a key is saved, and the stored flag (as
//                        read, also without a key). Errors: "settings".
//   save_databento_key   `key` trimmed, tested against the vendor (key_check.h) at the
//                        context's Databento address with no lock held, and only when the
//                        test answers stored with its verdict (Settings::set_databento_key).
//                        Errors: "databento" from the test, after which nothing is stored
//                        and an earlier key and flag stay; "settings" from the store.
//   clear_databento_key  Settings::set_databento_key with no key and false. Errors:
//                        "settings".
// The key itself is never answered: only whether one is saved.
#pragma once

#include <expected>
#include <string>
#include <type_traits>

#include "app/app_error.h"
#include "app/commands/context.h"
#include "platform/json/record.h"

namespace quandrel_lib {

namespace settings {

// The answer of all three commands.
struct DataSettings {
  bool databento_key_set = false;
  bool databento_serves_opra = false;

  friend bool operator==(const DataSettings&, const DataSettings&) = default;
};

constexpr auto json_declaration(std::type_identity<DataSettings>) {
  using namespace platform::json;
  return record<DataSettings>(
      "struct DataSettings", required("databento_key_set", &DataSettings::databento_key_set),
      required("databento_serves_opra", &DataSettings::databento_serves_opra));
}

}  // namespace settings

std::expected<settings::DataSettings, AppError> data_settings(const commands::Context& context);

// A fresh transport is made for the one request, so the proxy environment is read then.
std::expected<settings::DataSettings, AppError> save_databento_key(const commands::Context& context,
                                                                   std::string key);

std::expected<settings::DataSettings, AppError> clear_databento_key(
    const commands::Context& context);

}  // namespace quandrel_lib
