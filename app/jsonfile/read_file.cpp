#include "app/jsonfile/read_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/os/os_error.h"

namespace quandrel_lib::jsonfile {

std::expected<std::optional<std::string>, std::string> read_file(
    const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return std::unexpected(platform::os::error_text(errno));
  }
  std::string text;
  char buffer[16384];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(platform::os::error_text(error));
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(text));
}

}  // namespace quandrel_lib::jsonfile
