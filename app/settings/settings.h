// The data settings: the Databento API key and whether its account serves OPRA.
//
// The key lives in the platform's credential store; the OPRA flag lives in
// data-settings.json in the application data directory. An older file may still carry
// the key as its `databento_key` member; it counts only when the credential store holds
// no key. The handle caches nothing: every read goes to the file and to the store.
//
// data-settings.json, as read: an object with the optional members `databento_key`
// (string or null) and `databento_serves_opra` (true or false; missing is false), other
// members skipped, a repeated member refused; or an array [key, flag] whose missing
// elements take their defaults. White space may surround the value; nothing else may.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/settings/settings_error.h"

namespace quandrel_lib::settings {

// The data settings as stored. With nothing stored: no key and false.
struct Stored {
  std::optional<std::string> databento_key;
  bool databento_serves_opra = false;

  friend bool operator==(const Stored&, const Stored&) = default;
};

class Settings {
 public:
  // `path` is the data-settings.json file (which need not exist).
  explicit Settings(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

  // Reads the file, then the credential store. A missing file gives the defaults; any
  // other failure to read it is "io", content that does not parse "malformed", and a
  // failure of the credential store other than a missing entry "io". Takes no lock;
  // thread safe.
  [[nodiscard]] std::expected<Stored, SettingsError> read() const;

 private:
  std::filesystem::path path_;
};

}  // namespace quandrel_lib::settings
