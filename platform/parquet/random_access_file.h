// The bytes a reader reads from: an open file read with pread, or bytes in memory (for
// tests and fuzzing). Reads at any offset; nothing is cached.
//
// Thread safety: read() may be called from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/parquet/error.h"

namespace platform::parquet {

class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;

  // The size when the file was opened.
  virtual std::uint64_t size() const = 0;

  // Reads exactly `n` bytes at `offset`. Io when the system fails (errno kept); Format when
  // the file ends before (it shrank after it was opened).
  virtual Result<void> read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const = 0;
};

// Opens `path` for reading. Io with errno on failure (ENOENT: the file does not exist).
Result<std::unique_ptr<RandomAccessFile>> open_file(const std::filesystem::path& path);

// Takes over an open descriptor (closed with the object). Io when it cannot be stat'ed.
Result<std::unique_ptr<RandomAccessFile>> adopt_file(int fd);

std::unique_ptr<RandomAccessFile> memory_file(std::string bytes);

}  // namespace platform::parquet
