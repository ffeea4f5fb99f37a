/*
 * Keeps a window [start_, end_) of unread bytes in a growable vector in front of an inner
 * ByteSource. fill moves the window to the front and reads more behind it, doubling the vector
 * only when the window already fills it. peek and read_line call fill until they have enough.
 * read_to_end and read drain the window first and then read the inner source directly. eof_ is set
 * once the inner source returns 0, and each caller checks it before reading again.
 */
#include "feed/http/buffered_reader.h"

#include <algorithm>
#include <cstring>

namespace feed::http {
namespace {

constexpr std::size_t kInitialCapacity = 64 * 1024;

}  // namespace

BufferedReader::BufferedReader(std::unique_ptr<ByteSource> inner)
    : inner_(std::move(inner)), buffer_(kInitialCapacity) {}

std::expected<void, std::string> BufferedReader::fill() {
  if (start_ > 0) {
    // Moving the unread bytes to the front reuses the space of consumed bytes before any growth is
    // considered.
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  // Growth happens only when unread bytes fill the whole vector: a 64 KiB run without a line feed
  // doubles it to 128 KiB.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  auto got = inner_->read(std::span<char>(buffer_.data() + end_, buffer_.size() - end_));
  if (!got) return std::unexpected(std::move(got.error()));
  if (*got == 0) eof_ = true;
  end_ += *got;
  return {};
}

std::expected<std::string_view, std::string> BufferedReader::peek(std::size_t n) {
  while (end_ - start_ < n && !eof_) {
    if (auto filled = fill(); !filled) return std::unexpected(std::move(filled.error()));
  }
  return std::string_view(buffer_.data() + start_, std::min(n, end_ - start_));
}

std::expected<std::string_view, std::string> BufferedReader::read_line(std::size_t limit) {
  // On each pass the search for a line feed starts past the bytes already searched, so a long line
  // is not rescanned after every fill.
  std::size_t scanned = 0;  // bytes already known to hold no line feed
  for (;;) {
    const char* from = buffer_.data() + start_;
    const std::size_t buffered = end_ - start_;
    const auto* feed =
        static_cast<const char*>(std::memchr(from + scanned, '\n', buffered - scanned));
    // A line is returned when a feed is found, when the stream has ended (possibly with a last
    // line without a feed, or empty), or when more than `limit` bytes are buffered with no feed
    // yet.
    if (feed != nullptr || eof_ || buffered > limit) {
      std::size_t length = feed != nullptr ? feed - from + 1 : buffered;
      const std::size_t content = feed != nullptr ? length - 1 : length;
      // Example: limit 5 and "1234567\n" buffered gives content 7, so length becomes 6 and
      // "123456" is returned; "7\n" stays for the next call.
      if (content > limit) length = limit + 1;
      start_ += length;
      return std::string_view(from, length);
    }
    scanned = buffered;
    if (auto filled = fill(); !filled) return std::unexpected(std::move(filled.error()));
  }
}

std::expected<void, std::string> BufferedReader::read_to_end(std::string& out) {
  out.append(buffer_.data() + start_, end_ - start_);
  start_ = end_ = 0;
  while (!eof_) {
    const std::size_t before = out.size();
    // Reading goes straight into `out`, one buffer's size at a time, with no copy through the
    // buffer.
    out.resize(before + buffer_.size());
    auto got = inner_->read(std::span<char>(out.data() + before, buffer_.size()));
    // `out` shrinks back to the bytes actually read, also on failure, so no zero padding is left
    // behind the data.
    out.resize(before + (got ? *got : 0));
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got == 0) eof_ = true;
  }
  return {};
}

std::expected<std::size_t, std::string> BufferedReader::read(std::span<char> out) {
  if (start_ < end_) {
    const std::size_t n = std::min(out.size(), end_ - start_);
    std::memcpy(out.data(), buffer_.data() + start_, n);
    start_ += n;
    return n;
  }
  if (eof_) return 0;
  auto got = inner_->read(out);
  // Marking the end here makes later calls return 0 without asking the inner source again.
  if (got && *got == 0) eof_ = true;
  return got;
}

}  // namespace feed::http
