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
// As written (app/jsonfile/owner_only.h, owner-only): the flag alone, never the key,
//   {
//     "databento_serves_opra": true
//   }
// with no line break after the closing brace.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings/settings_error.h"

namespace quandrel_lib::settings {

// The data settings as stored. With nothing stored: no key and false.
struct Stored {
  std::optional<std::string> databento_key;
  bool databento_serves_opra = false;

  friend bool operator==(const Stored&, const Stored&) = default;
};

// The largest data-settings.json read: 1 MiB, far more than the few bytes it holds.
inline constexpr std::uint64_t kMaxSettingsBytes = std::uint64_t{1} << 20;

class Settings {
 public:
  // `path` is the data-settings.json file (which need not exist).
  explicit Settings(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

  // Reads the file, then the credential store. A missing file gives the defaults; a file
  // of more than kMaxSettingsBytes is "too_large" (refused in bounded memory, left as it
  // is); any other failure to read it is "io", content that does not parse "malformed",
  // and a failure of the credential store other than a missing entry "io". Takes no
  // lock; thread safe.
  [[nodiscard]] std::expected<Stored, SettingsError> read() const;

  // Stores a key (trimmed of Unicode white space at both ends; nothing, or nothing left,
  // is no key) and the OPRA flag (kept only with a key), holding the settings lock and
  // then the file's change lock (data-settings.lock beside it, shared with every other
  // process, app/jsonfile/change_lock.h; a failure to take it is "io") from before its
  // read to the end of its write:
  //   1. read(); a failure is returned and nothing changes;
  //   2. the credential store: the key written into the entry, or the entry deleted;
  //      a failure is "io" and the file is not written;
  //   3. data-settings.json rewritten with the flag alone (a `databento_key` member of an
  //      older file is gone); a failure is "io" with the write's text, the credential
  //      store then already holding the new state.
  // Returns the settings now in force. The key never appears in the file or in an error.
  [[nodiscard]] std::expected<Stored, SettingsError> set_databento_key(
      std::optional<std::string_view> key, bool serves_opra) const;

 private:
  std::filesystem::path path_;
  mutable std::mutex lock_;  // guards no data: orders the writers
};

}  // namespace quandrel_lib::settings
