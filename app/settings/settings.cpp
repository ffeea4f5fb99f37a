#include "app/settings/settings.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "app/settings/databento_key_entry.h"
#include "platform/os/os_error.h"

namespace quandrel_lib::settings {

constexpr auto json_declaration(std::type_identity<Stored>) {
  using namespace platform::json;
  // Both members may be left off, from the object and from the end of the array.
  return record<Stored>("struct Stored", defaulted("databento_key", &Stored::databento_key),
                        defaulted("databento_serves_opra", &Stored::databento_serves_opra));
}

namespace {

// The whole file, nothing when it does not exist, or the error number.
std::expected<std::optional<std::string>, int> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return std::unexpected(errno);
  }
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(error);
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(text));
}

}  // namespace

std::expected<Stored, SettingsError> Settings::read() const {
  auto file = read_file(path_);
  if (!file) return std::unexpected(IoError{platform::os::error_text(file.error())});

  Stored stored;
  if (*file) {
    auto parsed = platform::json::from_text<Stored>(**file);
    if (!parsed) return std::unexpected(MalformedError{parsed.error().message()});
    stored = std::move(*parsed);
  }

  auto key = platform::credentials::read(kDatabentoKeyEntry);
  if (!key) return std::unexpected(IoError{key.error()});
  if (*key) stored.databento_key = std::move(*key);
  return stored;
}

}  // namespace quandrel_lib::settings
