// The platform's credential store: secrets kept outside our own files (the Databento API
// key). On Linux this is the Secret Service over D-Bus (GNOME Keyring, KWallet), reached
// through libsecret.
//
// An entry is named by a service and an account. Reading a missing entry, and deleting
// one, are no failures. A failure carries the store's own text. A locked collection would
// otherwise look like a missing entry (its secrets cannot be read); it is reported as a
// failure instead, so that a saved key is never taken for no key.
//
// A machine without any Secret Service (no session bus, or no provider of
// org.freedesktop.secrets on it: minimal desktops, SSH sessions, CI) can hold no entry:
// reading answers nothing and deleting succeeds there, while writing fails with
// kNoStoreText (not GLib's text of the bus it could not start, which says nothing of a
// keyring). Secrets are bytes with a length: a NUL inside one is kept.
//
// Every call is synchronous (it talks to the store over D-Bus) and thread safe.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace platform::credentials {

// The failure of a write where no Secret Service runs.
inline constexpr std::string_view kNoStoreText =
    "no keyring (Secret Service) is running, so the key cannot be saved";

struct Entry {
  std::string_view service;
  std::string_view account;
};

// The entry's secret, or nothing when the store holds no such entry.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> read(const Entry& entry);

// Writes the entry's secret (every byte of it), replacing an earlier one.
[[nodiscard]] std::expected<void, std::string> write(const Entry& entry, std::string_view secret);

// Deletes the entry; a missing entry is no failure.
[[nodiscard]] std::expected<void, std::string> remove(const Entry& entry);

}  // namespace platform::credentials
