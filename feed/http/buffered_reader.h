// A buffer in front of a byte stream, for peeking, line reading and reading to the end.
//
// The buffer starts at 64 KiB and grows only to hold a line longer than that (up to the
// caller's limit), so a body of any size streams through in bounded memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "feed/http/byte_source.h"

namespace feed::http {

class BufferedReader final : public ByteSource {
 public:
  explicit BufferedReader(std::unique_ptr<ByteSource> inner);

  // The next min(n, what is left) bytes, left unread. Valid until the next call.
  std::expected<std::string_view, std::string> peek(std::size_t n);

  // The bytes up to and including the next line feed, or up to the end of the stream
  // when no line feed follows; empty exactly at the end. Valid until the next call. A line
  // of more than `limit` bytes before its line feed comes back cut to its first limit + 1
  // bytes (so without a line feed), as soon as that many are buffered: the buffer never
  // grows past about twice the limit. The rest of that line is read as the next line.
  std::expected<std::string_view, std::string> read_line(std::size_t limit = SIZE_MAX);

  // Appends everything left to `out`.
  std::expected<void, std::string> read_to_end(std::string& out);

  // Buffered bytes first, then straight from the inner stream.
  std::expected<std::size_t, std::string> read(std::span<char> out) override;

 private:
  // Reads more from the inner stream behind the buffered bytes, moving them to the front
  // and growing the buffer when it is full. Sets eof_ at the end.
  std::expected<void, std::string> fill();

  std::unique_ptr<ByteSource> inner_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last buffered byte
  bool eof_ = false;
};

}  // namespace feed::http
