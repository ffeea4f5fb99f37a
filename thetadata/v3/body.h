// The envelope of every version-3 page: a JSON array of records, or an object whose
// required member `response` is that array (other members ignored, `response` given twice
// refused).
//
// A page that is not valid JSON, or holds anything but white space after its value, fails
// with the JSON reader's syntax message, wherever its shape went wrong first. Any other
// misfit (the wrong kind of value, a `response` missing or not an array, any record that
// is not a valid record) fails the whole page with the one text kBodyMismatch: the fault
// inside the record is not reported.
#pragma once

#include <expected>
#include <string_view>

#include "platform/json/text_cursor.h"
#include "thetadata/theta_error.h"

namespace thetadata::v3 {

inline constexpr std::string_view kBodyMismatch =
    "data did not match any variant of untagged enum Body";

namespace detail {

template <class ReadRecord>
bool fits_records(platform::json::TextCursor& c, ReadRecord& read_record) {
  if (!c.begin_array()) return false;
  while (true) {
    auto more = c.next_element();
    if (!more) return false;
    if (!*more) return true;
    if (!read_record(c)) return false;
  }
}

template <class ReadRecord>
bool fits_body(platform::json::TextCursor& c, ReadRecord& read_record) {
  auto kind = c.peek();
  if (!kind) return false;
  if (*kind == platform::json::Kind::Array) return fits_records(c, read_record);
  if (*kind != platform::json::Kind::Object || !c.begin_object()) return false;
  bool seen = false;
  std::string_view name;
  while (true) {
    auto more = c.next_member(name);
    if (!more) return false;
    if (!*more) return seen;
    if (name != "response") {
      if (!c.skip()) return false;
    } else if (seen || !fits_records(c, read_record)) {
      return false;
    } else {
      seen = true;
    }
  }
}

}  // namespace detail

// Walks `page` as a Body, calling `read_record(cursor)` with the cursor at each record; it
// reads exactly that one value and answers whether it fit (on false the cursor's state does
// not matter). Fails as described above.
template <class ReadRecord>
std::expected<void, ThetaError> read_body(std::string_view page, ReadRecord read_record) {
  platform::json::TextCursor c(page);
  const auto start = c.mark();
  if (detail::fits_body(c, read_record) && c.finish()) return {};
  // Not a Body: a page that is not JSON at all says so first.
  c.rewind(start);
  platform::json::Status syntax = c.skip();
  if (syntax) syntax = c.finish();
  if (!syntax) return std::unexpected(ThetaError::parse(syntax.error().message()));
  return std::unexpected(ThetaError::parse(std::string(kBodyMismatch)));
}

}  // namespace thetadata::v3
