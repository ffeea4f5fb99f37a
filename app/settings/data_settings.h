// The bodies of the three data-settings commands, and their answer.
//
//   data_settings        Settings::read: whether a key is saved, and the stored flag (as
//                        read, also without a key). Errors: "settings".
//   save_databento_key   the key trimmed, tested against the vendor (key_check.h) with no
//                        lock held, and only when the test answers stored with its verdict
//                        (Settings::set_databento_key). Errors: "databento" from the test,
//                        after which nothing is stored and an earlier key and flag stay;
//                        "settings" from the store.
//   clear_databento_key  Settings::set_databento_key with no key and false. Errors:
//                        "settings".
// The key itself is never answered: only whether one is saved.
//
// Blocking (the credential store, the files, the vendor): run on the blocking pool. Safe
// from any thread; the settings lock orders the stores (Settings).
#pragma once

#include <expected>
#include <string_view>
#include <type_traits>

#include "app/app_error.h"
#include "app/settings/settings.h"
#include "platform/json/record.h"

namespace quandrel_lib::settings {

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

std::expected<DataSettings, SettingsError> data_settings(const Settings& settings);

// `base_url` is the vendor's historical API origin (databento::kDefaultBaseUrl in the
// program; a fake on 127.0.0.1 in tests). A fresh transport is made for the one request, so
// the proxy environment is read at that moment.
std::expected<DataSettings, AppError> save_databento_key(const Settings& settings,
                                                         std::string_view key,
                                                         std::string_view base_url);

std::expected<DataSettings, SettingsError> clear_databento_key(const Settings& settings);

}  // namespace quandrel_lib::settings
