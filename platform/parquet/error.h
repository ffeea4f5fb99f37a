// The error of every operation of the Parquet library.
//
// The kind tells the caller what to do about a file:
//  - Format: the bytes are not a Parquet file this library can read: bad magic, a footer
//    or page out of range, metadata that does not parse, a value encoding or codec it
//    does not read, a null in a column, counts that disagree. The file is damaged (or
//    foreign) and reading it again gives the same answer.
//  - Io: the operating system failed to open, stat, read or write the file; `os_errno`
//    holds errno (ENOENT when the file does not exist, EIO for a failing disk). The file
//    may be sound.
//  - Invalid: the caller asked for something this library cannot do: columns of unequal
//    length, an encoding that does not apply to the column's type, a column index out of
//    range. Nothing is wrong with any file.
//  - Memory: an allocation failed (libzstd's own, or the library's: std::bad_alloc, which
//    never leaves it). Nothing is known of the file, which may be sound: the same call may
//    succeed once memory is free.
//
// `message` is a lower-case clause without a closing full stop.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace platform::parquet {

enum class ErrorKind : std::uint8_t { Format, Io, Invalid, Memory };

struct Error {
  ErrorKind kind = ErrorKind::Format;
  int os_errno = 0;  // set for Io only
  std::string message;

  static Error format(std::string message);
  static Error invalid(std::string message);
  static Error memory(std::string message);
  // `what` names the failed operation ("read", "open /a/b"); the system's text is appended.
  static Error io(int os_errno, const std::string& what);
};

template <class T>
using Result = std::expected<T, Error>;

}  // namespace platform::parquet
