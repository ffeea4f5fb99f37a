// A stream of bytes read front to back: an answer's body, or a decoding layer over one.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>

namespace feed::http {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to out.size() bytes into `out` (REQUIRES: out is not empty). Blocks until at
  // least one byte is there or the stream ends. Returns the number of bytes read, 0 only
  // at the end of the stream, or the failure's text; after a failure the stream is
  // unusable.
  virtual std::expected<std::size_t, std::string> read(std::span<char> out) = 0;
};

}  // namespace feed::http
