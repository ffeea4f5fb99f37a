// An opened answer body, read line by line.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "feed/http/buffered_reader.h"
#include "feed/http/unreachable.h"

namespace feed::http {

class BodyLines {
 public:
  // Takes the (already decompressing, where the body is zstd) reader; `url` names the
  // request in the errors of later reads.
  BodyLines(std::string url, std::unique_ptr<BufferedReader> reader);

  // The next line, without its line feed and without one carriage return right before
  // it; std::nullopt at the end of the body. Empty lines come back as empty text, and a
  // carriage return not followed by a line feed stays. The view is valid until the next
  // call. Fails with the read error's text, or kInvalidUtf8 for a line that is not UTF-8;
  // the caller decides whether to go on. A line of more than `limit` bytes comes back as
  // its first limit + 1 bytes, unchecked, before more of it is buffered: a caller that
  // passes a limit refuses a longer line.
  std::expected<std::optional<std::string_view>, Unreachable> next(std::size_t limit = SIZE_MAX);

  const std::string& url() const { return url_; }

  // The stream itself, for reading the rest as bytes.
  BufferedReader& reader() { return *reader_; }

 private:
  std::string url_;
  std::unique_ptr<BufferedReader> reader_;
};

}  // namespace feed::http
