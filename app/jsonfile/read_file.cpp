#include "app/jsonfile/read_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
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
  // Read into room for the size the file has now (and one byte more, to see its end in
  // the same pass); a file that grows meanwhile is read on in bigger steps.
  struct stat st {};
  std::size_t room =
      ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
  std::string text;
  std::size_t size = 0;
  while (true) {
    if (size == text.size()) text.resize(size + room);
    const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(platform::os::error_text(error));
    }
    size += static_cast<std::size_t>(n);
    room = text.size();
  }
  ::close(fd);
  text.resize(size);
  return std::optional<std::string>(std::move(text));
}

}  // namespace quandrel_lib::jsonfile
