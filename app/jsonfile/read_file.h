// Reading one of the application's own JSON files whole.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace quandrel_lib::jsonfile {

// The whole content of the file at `path`; nothing when the file, or a directory on its
// path, does not exist; otherwise the failure's text (platform::os::error_text), for
// example "Is a directory (os error 21)". Anything but a regular file (a FIFO, a device, a
// link to one) is refused at once, never waited on or read without end: "Invalid argument
// (os error 22)" (platform/os/regular_file.h). Takes no lock: the files are replaced by a
// rename, so a reader sees one complete version. Thread safe.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_file(
    const std::filesystem::path& path);

}  // namespace quandrel_lib::jsonfile
