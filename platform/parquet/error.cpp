#include "platform/parquet/error.h"

#include <string.h>

#include <utility>

namespace platform::parquet {

Error Error::format(std::string message) { return Error{ErrorKind::Format, 0, std::move(message)}; }

Error Error::invalid(std::string message) {
  return Error{ErrorKind::Invalid, 0, std::move(message)};
}

Error Error::memory(std::string message) { return Error{ErrorKind::Memory, 0, std::move(message)}; }

Error Error::io(int os_errno, const std::string& what) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not live in the buffer.
  const char* text = strerror_r(os_errno, buffer, sizeof buffer);
  return Error{ErrorKind::Io, os_errno, what + ": " + text};
}

}  // namespace platform::parquet
