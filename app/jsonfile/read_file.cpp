#include "app/jsonfile/read_file.h"

#include <errno.h>
#include <unistd.h>

#include "platform/os/os_error.h"
#include "platform/os/regular_file.h"

namespace quandrel_lib::jsonfile {

std::expected<std::optional<std::string>, std::string> read_file(
    const std::filesystem::path& path) {
  auto file = platform::os::open_regular_file(path);
  if (!file) {
    if (file.error() == ENOENT) return std::optional<std::string>();
    return std::unexpected(platform::os::error_text(file.error()));
  }
  // Read into room for the size the file has now (and one byte more, to see its end in
  // the same pass); a file that grows meanwhile is read on in bigger steps.
  std::size_t room =
      file->info.st_size > 0 ? static_cast<std::size_t>(file->info.st_size) + 1 : 4096;
  std::string text;
  std::size_t size = 0;
  while (true) {
    if (size == text.size()) text.resize(size + room);
    const ssize_t n = ::read(file->fd.get(), text.data() + size, text.size() - size);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(platform::os::error_text(errno));
    }
    size += static_cast<std::size_t>(n);
    room = text.size();
  }
  text.resize(size);
  return std::optional<std::string>(std::move(text));
}

}  // namespace quandrel_lib::jsonfile
