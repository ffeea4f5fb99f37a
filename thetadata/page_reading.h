// What every reader of terminal pages shares: texts read into their meaning at once, and
// the first failure of a conversion, held back until the page's shape has been read.
//
// A page fails for its shape (its JSON and its members) before it fails for what its texts
// and numbers say, and then for the first value in page order that says nothing useful.
// The readers therefore convert while they walk the page, but only note a conversion's
// failure and report it once the whole page has been read.
#pragma once

#include <algorithm>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/market/timestamp.h"
#include "engine/types/option_type.h"
#include "platform/json/codec.h"
#include "platform/unicode/text.h"
#include "thetadata/text.h"
#include "thetadata/theta_error.h"

namespace thetadata {

// A JSON string member read with `Parse` the moment it is met. The text itself is kept only
// when it means nothing, for the message that names it, and then as messages quote outside
// input (platform::unicode::excerpt): a megabyte of text makes a message of 300 code points.
template <class T, auto Parse>
struct ParsedText {
  std::optional<T> value;
  std::string bad;  // the text as a message quotes it, when `value` is empty
};

using DateText = ParsedText<engine::market::DayNumber, parse_date>;
using RightText = ParsedText<engine::types::OptionType, parse_right>;
using TimeText = ParsedText<engine::market::Timestamp, v3::read_timestamp>;

template <class T, auto Parse>
struct ParsedTextCodec {
  template <class C>
  platform::json::Status read(C& c, ParsedText<T, Parse>& out) const {
    auto s = c.read_string();
    if (!s) return std::unexpected(s.error());
    out.value = Parse(*s);
    if (!out.value) out.bad = platform::unicode::excerpt(*s);
    return {};
  }
};

template <class T, auto Parse>
constexpr ParsedTextCodec<T, Parse> json_declaration(std::type_identity<ParsedText<T, Parse>>) {
  return {};
}

// The first conversion failure of a page, in page order.
class FirstFailure {
 public:
  bool failed() const { return text_.has_value(); }

  // Notes the failure that `make` describes, unless an earlier one is noted.
  template <class Make>
  void note(Make make) {
    if (!text_) text_ = make();
  }

  // Forgets a failure noted after a point where none was (a record read in one form and
  // then taken in another).
  void forget() { text_.reset(); }

  // The page's outcome: the noted failure, if any.
  std::expected<void, ThetaError> outcome() && {
    if (text_) return std::unexpected(ThetaError::parse(std::move(*text_)));
    return {};
  }

 private:
  std::optional<std::string> text_;
};

// Makes room in `out` for the results of a page of `page_size` bytes, each taking about
// `bytes_per_result` bytes of page text, so that a large page is not copied as its results
// grow; growing geometrically, so that many small pages appended one after another are not
// copied either.
template <class T>
void reserve_for_page(std::vector<T>& out, std::size_t page_size, std::size_t bytes_per_result) {
  const std::size_t needed = out.size() + page_size / bytes_per_result;
  if (needed > out.capacity()) out.reserve(std::max(needed, 2 * out.capacity()));
}

}  // namespace thetadata
