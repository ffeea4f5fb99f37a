/*
 * Turns a BufferedReader's raw lines into body lines. Read errors are wrapped with the request
 * URL, and a piece cut at the caller's limit passes through unchecked. Every other line is checked
 * for UTF-8 and loses its line feed and one carriage return before it.
 */
#include "feed/http/body_lines.h"

#include "feed/http/utf8.h"

namespace feed::http {

BodyLines::BodyLines(std::string url, std::unique_ptr<BufferedReader> reader)
    : url_(std::move(url)), reader_(std::move(reader)) {}

std::expected<std::optional<std::string_view>, Unreachable> BodyLines::next(std::size_t limit) {
  auto line = reader_->read_line(limit);
  if (!line) return std::unexpected(Unreachable{url_, std::move(line.error())});
  std::string_view text = *line;
  // An empty read means the end of the body, because any line read before the end holds at least
  // one byte.
  if (text.empty()) return std::nullopt;
  // Cut short (limit + 1 bytes, no line feed): the caller refuses it.
  if (text.size() > limit && text.back() != '\n') return text;
  if (!is_valid_utf8(text)) return std::unexpected(Unreachable{url_, std::string(kInvalidUtf8)});
  if (text.back() == '\n') {
    text.remove_suffix(1);
    // Only one carriage return goes, so "a\r\r\n" gives "a\r", while a lone "\r" at the end has no
    // feed and stays.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  }
  return text;
}

}  // namespace feed::http
