// Reading one of the application's own JSON files whole, in bounded memory.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace quandrel_lib::jsonfile {

// A file larger than its reader's bound, left as it is.
struct FileTooLarge {
  std::filesystem::path path;
  std::uint64_t size = 0;  // its size when opened, or what it had grown to past the bound
  std::uint64_t limit = 0;
};

// Why a read failed: the system's text (platform::os::error_text), or the file's size.
using ReadError = std::variant<std::string, FileTooLarge>;

// The whole content of the file at `path`, of at most `limit` bytes; nothing when the
// file, or a directory on its path, does not exist. A larger file is refused as
// FileTooLarge without reading it (its size is known when it is opened) or, should it grow
// while being read, once one byte past the bound has arrived: no more than `limit` + 1
// bytes are ever held. Any other failure is the system's text, for example "Is a directory
// (os error 21)". Anything but a regular file (a FIFO, a device, a link to one) is refused
// at once, never waited on or read without end: "Invalid argument (os error 22)"
// (platform/os/regular_file.h). Takes no lock: the files are replaced by a rename, so a
// reader sees one complete version. Thread safe.
[[nodiscard]] std::expected<std::optional<std::string>, ReadError> read_file(
    const std::filesystem::path& path, std::uint64_t limit);

}  // namespace quandrel_lib::jsonfile
