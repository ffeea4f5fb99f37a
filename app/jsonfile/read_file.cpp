#include "app/jsonfile/read_file.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

#include "platform/os/os_error.h"
#include "platform/os/regular_file.h"

namespace quandrel_lib::jsonfile {

std::expected<std::optional<std::string>, ReadError> read_file(const std::filesystem::path& path,
                                                               std::uint64_t limit) {
  auto file = platform::os::open_regular_file(path);
  if (!file) {
    if (file.error() == ENOENT) return std::optional<std::string>();
    return std::unexpected(platform::os::error_text(file.error()));
  }
  const auto too_large = [&](std::uint64_t seen) {
    return std::unexpected(FileTooLarge{path, seen, limit});
  };
  const auto known = static_cast<std::uint64_t>(std::max<off_t>(file->info.st_size, 0));
  if (known > limit) return too_large(known);

  // Read into room for the size the file has now (and one byte more, to see its end in
  // the same pass); a file that grows meanwhile is read on in bigger steps, to one byte
  // past the bound at most.
  const std::uint64_t most = limit + 1;
  std::uint64_t room = std::min<std::uint64_t>(known > 0 ? known + 1 : 4096, most);
  std::string text;
  std::size_t size = 0;
  while (true) {
    if (size == text.size()) {
      if (size == most) {
        struct stat now {};
        const bool stated = ::fstat(file->fd.get(), &now) == 0;
        return too_large(
            std::max<std::uint64_t>(size, stated ? static_cast<std::uint64_t>(now.st_size) : 0));
      }
      text.resize(std::min<std::uint64_t>(size + room, most));
    }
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
