#include "app/jsonfile/owner_only.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "platform/os/os_error.h"
#include "store/day/rename_into_place.h"

namespace quandrel_lib::jsonfile {
namespace {

std::unexpected<std::string> failure(int error) {
  return std::unexpected(platform::os::error_text(error));
}

}  // namespace

std::filesystem::path temporary_path(const std::filesystem::path& target) {
  return std::filesystem::path(target).replace_extension("saving");
}

std::expected<WrittenFile, std::string> create_owner_only(const std::filesystem::path& path) {
  // A stale temporary file is removed, so the file is created anew and its mode applies
  // even where a failed write left a wider one behind.
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return failure(errno);
  return WrittenFile(fd);
}

std::expected<void, std::string> write_owner_only(const std::filesystem::path& target,
                                                  std::string_view text) {
  const std::filesystem::path dir = target.parent_path();
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return failure(ec.value());
  }

  const std::filesystem::path temporary = temporary_path(target);
  auto file = create_owner_only(temporary);
  if (!file) return std::unexpected(std::move(file.error()));
  if (auto written = file->write_all(text); !written) return written;
  if (auto synced = file->sync(); !synced) return synced;
  if (auto closed = file->close(); !closed) return closed;

  if (auto renamed = store::day::rename_into_place(temporary, target); !renamed) {
    return failure(renamed.error());
  }
  if (auto synced = store::day::sync_directory(dir); !synced) return failure(synced.error());
  return {};
}

}  // namespace quandrel_lib::jsonfile
