/*
 * Provides two RandomAccessFile implementations: a descriptor read with pread, and bytes held in
 * memory. open_file opens the path read-only and passes the descriptor to adopt_file. adopt_file
 * records the size with fstat and hands ownership to PosixFile, which closes the descriptor when
 * destroyed. Neither implementation keeps a file position, so reads at different offsets do not
 * interfere.
 */
#include "platform/parquet/random_access_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::parquet {

namespace {

class PosixFile final : public RandomAccessFile {
 public:
  PosixFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixFile() override { ::close(fd_); }

  std::uint64_t size() const override { return size_; }

  // pread may return fewer bytes than asked, so the loop continues: for n = 10, reads of 6 and
  // then 4. A return of 0 means the file now ends before offset + n.
  Result<void> read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const override {
    while (n > 0) {
      const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
      if (got < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(Error::io(errno, "read"));
      }
      if (got == 0) return std::unexpected(Error::format("file ended early"));
      out += got;
      offset += static_cast<std::uint64_t>(got);
      n -= static_cast<std::size_t>(got);
    }
    return {};
  }

 private:
  int fd_;
  std::uint64_t size_;
};

class MemoryFile final : public RandomAccessFile {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}

  std::uint64_t size() const override { return bytes_.size(); }

  Result<void> read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const override {
    // offset is checked first, so size - offset cannot wrap, and offset + n is never formed. For
    // example, size 100, offset 98 and n 3 fail because 3 > 2.
    if (offset > bytes_.size() || n > bytes_.size() - offset) {
      return std::unexpected(Error::format("file ended early"));
    }
    std::memcpy(out, bytes_.data() + offset, n);
    return {};
  }

 private:
  std::string bytes_;
};

}  // namespace

Result<std::unique_ptr<RandomAccessFile>> adopt_file(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(fd);
    return std::unexpected(Error::io(error, "stat"));
  }
  return std::make_unique<PosixFile>(fd, static_cast<std::uint64_t>(st.st_size));
}

Result<std::unique_ptr<RandomAccessFile>> open_file(const std::filesystem::path& path) {
  int fd;
  do {
    // Retried on EINTR. O_CLOEXEC keeps the descriptor out of programs started with exec.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(Error::io(errno, "open " + path.string()));
  return adopt_file(fd);
}

std::unique_ptr<RandomAccessFile> memory_file(std::string bytes) {
  return std::make_unique<MemoryFile>(std::move(bytes));
}

}  // namespace platform::parquet
