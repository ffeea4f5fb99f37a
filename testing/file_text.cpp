/*
 * Helpers that read, write and damage files on disk for tests. Reads and writes go through binary
 * streams, so no newline translation happens. Failures of the stream-based helpers are not
 * reported to the caller. set_age uses POSIX clock_gettime and utimensat.
 */
#include "testing/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <sstream>

namespace testing_support {

std::string read_file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file_text(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void write_sparse_file(const std::filesystem::path& path, std::uintmax_t bytes) {
  // Truncating to empty first means that resize_file then extends the file with zeros only.
  write_file_text(path, "");
  std::filesystem::resize_file(path, bytes);
}

void overwrite_file_bytes(const std::filesystem::path& path, std::size_t offset,
                          const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void damage_day_rows(const std::filesystem::path& path) {
  // Sixteen bytes of 0xff overwrite the bytes from offset 4 to 19.
  overwrite_file_bytes(path, 4, std::string(16, '\xff'));  // after the leading "PAR1"
}

bool set_age(const std::filesystem::path& path, std::chrono::seconds age) {
  struct timespec times[2];
  if (::clock_gettime(CLOCK_REALTIME, &times[0]) != 0) return false;
  // Both the access time and the modification time are set to now minus the age.
  times[0].tv_sec -= age.count();
  times[1] = times[0];
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace testing_support
