// A file being written: owns its descriptor, writes whole texts, flushes them to stable
// storage and closes, reporting every failure of the system on the way, the one of
// closing included (a network or FUSE file system may report a lost write only then).
//
// The application's own JSON files (owner_only.h) and the CSV exports (app/export) are
// written through it. Failures are texts as the user sees them: the system's description
// of the error number with " (os error N)" (platform::os::error_text), or
// "failed to write whole buffer" when the system stops accepting bytes.
//
// Not thread safe: one thread writes one file.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quandrel_lib::jsonfile {

class WrittenFile {
 public:
  // Takes ownership of `fd`, a descriptor open for writing.
  explicit WrittenFile(int fd) : fd_(fd) {}
  WrittenFile(WrittenFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  WrittenFile& operator=(WrittenFile&&) = delete;
  WrittenFile(const WrittenFile&) = delete;
  WrittenFile& operator=(const WrittenFile&) = delete;

  // Closes a descriptor that close() has not, ignoring the outcome: only a write that has
  // already failed is abandoned so.
  ~WrittenFile();

  // Writes all of `text`, repeating partial and interrupted writes. A write that accepts
  // no bytes ends it with "failed to write whole buffer"; bytes written before a failure
  // stay in the file.
  [[nodiscard]] std::expected<void, std::string> write_all(std::string_view text);

  // Flushes the file's data and metadata to stable storage (fsync), repeated while
  // interrupted by a signal. There is no weaker fallback: a refusal is a failure.
  [[nodiscard]] std::expected<void, std::string> sync();

  // Closes the descriptor (once; it is released even when closing fails). A failure,
  // EINTR included, is reported: the written data may not have reached the file.
  [[nodiscard]] std::expected<void, std::string> close();

 private:
  int fd_;
};

}  // namespace quandrel_lib::jsonfile
