// Opening a file the program reads whole or by offset (a cache day, its own JSON files),
// refusing at once anything but a regular file.
//
// A FIFO, a device or a link to one can stand where such a file is expected. Opening a
// FIFO for reading waits for a writer for ever, and a device such as /dev/zero never ends,
// so the path is opened without waiting (O_NONBLOCK, which reading a regular file ignores)
// and its type is checked on the open descriptor (fstat), before any byte is read. Symbolic
// links are followed: what counts is the file they lead to.
#pragma once

#include <sys/stat.h>

#include <expected>
#include <filesystem>

namespace platform::os {

// An open descriptor that this object owns and closes.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  // Gives the descriptor up to the caller, who closes it from then on.
  int release();

 private:
  int fd_ = -1;
};

struct RegularFile {
  FileDescriptor fd;
  struct stat info;  // the file's status when it was opened
};

// Opens `path` for reading (close-on-exec). Errors are error numbers: the open's own
// (ENOENT when nothing is at the path), EISDIR for a directory, EINVAL for any other file
// that is not regular (a FIFO, a socket, a device). Thread safe.
std::expected<RegularFile, int> open_regular_file(const std::filesystem::path& path);

}  // namespace platform::os
