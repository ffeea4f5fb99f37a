// An answer of the transport: its status and its body as a stream.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "feed/http/body_lines.h"
#include "feed/http/byte_source.h"
#include "feed/http/unreachable.h"

namespace feed::http {

// One header field of an answer: its name as sent, its value without the white space
// around it.
struct HttpHeader {
  std::string name;
  std::string value;

  friend bool operator==(const HttpHeader &, const HttpHeader &) = default;
};

struct HttpResponse {
  std::string url;  // the request's URL, copied
  // Every status is an ordinary answer here (4xx and 5xx included): callers judge it.
  std::uint16_t status = 0;
  // The body as it arrives, a gzip content encoding already removed; no size limit. It
  // is read once, through text() or opened().
  std::unique_ptr<ByteSource> body;
  // The header fields of the answer's final head (never an interim 1xx one), in the order
  // received. Callers read what they need of them (a vendor's Retry-After, say).
  std::vector<HttpHeader> headers = {};

  // The value of the first header named `name`, compared without regard to letter case;
  // nothing when there is none.
  std::optional<std::string_view> header(std::string_view name) const;

  // The whole body as UTF-8 text (decompressed when it is zstd-framed). Fails with the
  // read error's text, or kInvalidUtf8.
  std::expected<std::string, Unreachable> text() &&;

  // The body opened for streaming: when its first four bytes are the zstd frame magic
  // it is decompressed frame by frame as it is read, otherwise it reads as it is (a body
  // of fewer than four bytes included). Fails with the read error's text, or the zstd
  // library's error name when the decoder cannot be set up.
  std::expected<BodyLines, Unreachable> opened() &&;
};

}  // namespace feed::http
