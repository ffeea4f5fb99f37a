/*
 * Keeps the Databento key in the credential store and only the OPRA flag in data-settings.json.
 * read() parses the file, capped at kMaxSettingsBytes, falling back to defaults when it is absent,
 * then lets a key in the store replace any key found in the file. set_databento_key holds a
 * process mutex and the file's change lock, refuses if a read fails, then writes the store before
 * the file, so a failed file write leaves the new key beside the old flag.
 */
#include "app/settings/settings.h"

#include <string>

#include "app/jsonfile/change_lock.h"
#include "app/jsonfile/owner_only.h"
#include "app/jsonfile/read_file.h"
#include "app/settings/databento_key_entry.h"
#include "platform/unicode/text.h"

namespace quandrel_lib::settings {

// For "{}" this parses to no key and false.
constexpr auto json_declaration(std::type_identity<Stored>) {
  using namespace platform::json;
  // Both members may be left off, from the object and from the end of the array.
  return record<Stored>("struct Stored", defaulted("databento_key", &Stored::databento_key),
                        defaulted("databento_serves_opra", &Stored::databento_serves_opra));
}

namespace {

// data-settings.json as it is written: the key never goes into the file.
struct Written {
  bool databento_serves_opra = false;
};

constexpr auto json_declaration(std::type_identity<Written>) {
  using namespace platform::json;
  return record<Written>("struct Written",
                         required("databento_serves_opra", &Written::databento_serves_opra));
}

}  // namespace

std::expected<Stored, SettingsError> Settings::read() const {
  auto file = jsonfile::read_file(path_, kMaxSettingsBytes);
  if (!file) {
    return std::unexpected(file_error::read_failure<SettingsTag, SettingsError>(file.error()));
  }

  Stored stored;
  // An absent file (empty optional) leaves the defaults; the store is still consulted.
  if (*file) {
    auto parsed = platform::json::from_text<Stored>(**file);
    if (!parsed) return std::unexpected(MalformedError{parsed.error().message()});
    stored = std::move(*parsed);
  }

  auto key = platform::credentials::read(kDatabentoKeyEntry);
  if (!key) return std::unexpected(IoError{key.error()});
  // A key left by an older file counts only while the store holds none.
  if (*key) stored.databento_key = std::move(*key);
  return stored;
}

std::expected<Stored, SettingsError> Settings::set_databento_key(
    std::optional<std::string_view> key, bool serves_opra) const {
  std::lock_guard hold(lock_);
  auto change = jsonfile::lock_for_change(path_);
  if (!change) return std::unexpected(IoError{std::move(change.error())});
  // The read decides only whether the store may go ahead; its values are replaced whole.
  if (auto current = read(); !current) return current;

  Stored next;
  if (key) {
    const std::string_view trimmed = platform::unicode::trim_white_space(*key);
    if (!trimmed.empty()) next.databento_key = std::string(trimmed);
  }
  // So set(none, true) stores false: the flag is never kept without a key.
  next.databento_serves_opra = next.databento_key && serves_opra;

  auto stored = next.databento_key
                    ? platform::credentials::write(kDatabentoKeyEntry, *next.databento_key)
                    : platform::credentials::remove(kDatabentoKeyEntry);
  if (!stored) return std::unexpected(IoError{std::move(stored.error())});

  const std::string text =
      platform::json::to_pretty_text(Written{.databento_serves_opra = next.databento_serves_opra});
  if (auto written = jsonfile::write_owner_only(path_, text); !written) {
    return std::unexpected(IoError{std::move(written.error())});
  }
  return next;
}

}  // namespace quandrel_lib::settings
