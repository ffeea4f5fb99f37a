// The envelope of every version-2 page: {"header": {"error_type", "next_page"},
// "response": ...}, with `header` optional (missing or null reads as a header with neither
// member) and `response` required. Members not listed are ignored; a listed member given
// twice is refused.
//
// Version-2 pages are read by the JSON reader as it goes: the first fault of syntax or
// shape ends the reading with the reader's own message (" at line L column C" included).
// Only then is the header tested (header_error), and only then are the response's values
// converted, so a page fails for its shape first, for its header next and for its values
// last.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/json/record.h"
#include "platform/json/text_cursor.h"
#include "thetadata/theta_error.h"

namespace thetadata::v2 {

struct Header {
  std::optional<std::string> error_type;
  std::optional<std::string> next_page;
};

// A page read only for its header (paging reads each page so).
struct EnvelopeHeader {
  std::optional<Header> header;
};

constexpr auto json_declaration(std::type_identity<Header>) {
  using namespace platform::json;
  return record<Header>("struct Header", optional("error_type", &Header::error_type),
                        optional("next_page", &Header::next_page));
}

constexpr auto json_declaration(std::type_identity<EnvelopeHeader>) {
  using namespace platform::json;
  return record<EnvelopeHeader>("struct EnvelopeHeader",
                                optional("header", &EnvelopeHeader::header));
}

// The header test: an `error_type` that is present, not empty and not the text "null"
// fails with "terminal reported {error_type}".
std::optional<ThetaError> header_error(const std::optional<Header>& header);

// The `next_page` of a page's header; nothing when the page cannot be read as an
// EnvelopeHeader (not JSON, not an object, ...) or has no header or no `next_page`.
std::optional<std::string> next_page(std::string_view page);

namespace detail {

// The envelope as the reader fills it; the response goes to the caller's codec instead.
struct Envelope {
  std::optional<Header> header;
  struct Response {
  } response;
};

}  // namespace detail

// Reads `page` as an envelope whose response `response_codec` reads (a codec in the sense
// of platform/json/codec.h for detail::Envelope::Response, usually one that hands the
// response's items to the caller as it reads them), then applies the header test.
template <class ResponseCodec>
std::expected<void, ThetaError> read_envelope(std::string_view page, ResponseCodec response_codec) {
  using namespace platform::json;
  const auto declaration =
      record<detail::Envelope>("struct Envelope", optional("header", &detail::Envelope::header),
                               required("response", &detail::Envelope::response, response_codec));
  TextCursor c(page);
  detail::Envelope envelope;
  Status read = declaration.read(c, envelope);
  if (read) read = c.finish();
  if (!read) return std::unexpected(ThetaError::parse(read.error().message()));
  if (auto error = header_error(envelope.header)) return std::unexpected(std::move(*error));
  return {};
}

// A response codec that reads a JSON array and hands each item, read as an Item into
// `*buffer`, to `on_item`. The buffer is emptied before each item with its clear() when it
// has one, so that its storage serves every item of the page.
template <class Item, class OnItem>
struct EachItem {
  Item* buffer;
  OnItem on_item;

  template <class C>
  platform::json::Status read(C& c, detail::Envelope::Response&) const {
    if (auto s = c.begin_array(); !s) return s;
    while (true) {
      auto more = c.next_element();
      if (!more) return std::unexpected(more.error());
      if (!*more) return {};
      if constexpr (requires { buffer->clear(); }) {
        buffer->clear();
      } else {
        *buffer = Item{};
      }
      if (auto s = platform::json::read(c, *buffer); !s) return s;
      on_item(*buffer);
    }
  }
};

}  // namespace thetadata::v2
