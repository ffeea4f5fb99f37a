/*
 * Asks a save dialog where to put a finished CSV text and writes it there. A dismissal returns an
 * empty optional and leaves the disk alone. Otherwise the chosen file is opened, created or
 * truncated in place, written in full and closed. Each failure becomes a Save error carrying the
 * dialog's or the system's text.
 */
#include "app/export/save_csv.h"

#include <errno.h>
#include <fcntl.h>

#include "app/jsonfile/written_file.h"
#include "platform/os/os_error.h"
#include "store/error.h"

namespace quandrel_lib {

std::expected<std::optional<std::string>, app_error::Save> save_csv_via_dialog(
    platform::ipc::SaveDialog& dialog, std::string_view proposed_name, std::string_view text) {
  auto chosen = dialog.ask(platform::ipc::SaveFileRequest{
      .proposed_name = std::string(proposed_name), .filter_name = "CSV", .extensions = {"csv"}});
  // The dialog's own error text, such as a location that is not a local file, is passed on
  // unchanged.
  if (!chosen) return std::unexpected(app_error::Save{std::move(chosen.error())});
  // Dismissed: returns before any open call, so no file is created or truncated.
  if (!*chosen) return std::optional<std::string>();

  const std::filesystem::path& path = **chosen;
  // open follows a symbolic link and truncates the target in place, so an existing file keeps its
  // mode. A new file gets 0666 less the umask, for example 0644 under umask 022.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(app_error::Save{platform::os::error_text(errno)});
  jsonfile::WrittenFile file(fd);
  auto written = file.write_all(text);
  // The close runs only after a complete write, and its own failure is reported.
  if (written) written = file.close();
  if (!written) return std::unexpected(app_error::Save{std::move(written.error())});
  // The path is returned as UTF-8 text, with any ill-formed bytes in a file name replaced.
  return std::optional<std::string>(store::path_text(path));
}

}  // namespace quandrel_lib
