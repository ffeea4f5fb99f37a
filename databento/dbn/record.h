// One record of a Databento JSON-lines answer, and the prices and time it carries.
//
// Every member is optional: definition records carry `raw_symbol`, quote records carry
// `levels`, and either may lack a time. A missing or unusable price, time or symbol is not
// an error here; the caller skips the record. Records are plain values, safe to share
// read-only between threads. They are only read (databento::parse_line), never written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/json/json.h"

namespace databento::dbn {

// A value that Databento writes either as a JSON number or as text: prices are integers in
// units of 1e-9 dollar (or decimal text), times are integers of nanoseconds since
// 1970-01-01 UTC (or ISO 8601 text). 64-bit integers often arrive as quoted text.
//
// Read from JSON as a signed 64-bit integer if the number is one, else as a 64-bit float,
// or as the text of a string. Null stands for an absent scalar (std::optional); any other
// value (an object, an array, a boolean) is refused with "data did not match any variant
// of untagged enum Scalar".
struct Scalar : std::variant<std::int64_t, double, std::string> {
  using variant::variant;
};

// The integer Databento writes for a price that is not defined.
inline constexpr std::int64_t kUndefinedPrice = INT64_MAX;

struct Header {
  std::uint32_t instrument_id = 0;  // the vendor's numeric contract identifier
  std::optional<Scalar> ts_event;   // event time
};

// One quote level: the best bid and offer of the book.
struct Level {
  std::optional<Scalar> bid_px;
  std::optional<Scalar> ask_px;
};

struct BidAsk {
  double bid;
  double ask;

  friend bool operator==(const BidAsk&, const BidAsk&) = default;
};

struct Record {
  std::optional<Header> hd;
  std::optional<std::string> raw_symbol;  // OSI form for options
  std::optional<Scalar> ts_recv;          // time the vendor received the data
  // The first element of the JSON array `levels`, the only one ever used: every element
  // is read and checked, the others are dropped (so a quote line needs no array storage).
  // Absent for a missing or empty array.
  std::optional<Level> first_level;

  // The first level's bid and ask, when the record has a level whose ask is a price. A bid
  // that is not a price is the bid 0: Databento writes the empty side of a consolidated
  // BBO as the undefined price (or null) with size 0, and a far wing quoted "no bid × 0.05"
  // is the market that ThetaData answers as bid 0 beside its ask. Without an ask price
  // there is no quote, whatever the bid.
  std::optional<BidAsk> market() const;

  // Whole seconds since 1970-01-01 UTC (rounded toward negative infinity) of `ts_recv`,
  // else of `hd.ts_event`; nothing when neither is present or the one used is unreadable.
  // A float is taken as nanoseconds truncated toward zero (saturating, NaN as 0); text with
  // a "T" as an ISO 8601 instant; other text as a decimal count of nanoseconds.
  std::optional<std::int64_t> utc_seconds() const;
};

// The price in dollars of a scalar: an integer (or integer text) divided by 1e9, a float
// (or decimal text with a ".") as it is. Nothing for an absent scalar, kUndefinedPrice,
// unreadable text, or a result that is not finite or not below 1e9 dollars in size.
std::optional<double> price(const std::optional<Scalar>& scalar);

// JSON reading. Records are read from an object by member name or, as every record, from
// an array of their members' values; `instrument_id` is required, the rest optional.

struct ScalarCodec {
  template <class C>
  platform::json::Status read(C& c, Scalar& out) const;
};

// Reads an array of levels, keeping the first.
struct FirstLevelCodec {
  template <class C>
  platform::json::Status read(C& c, std::optional<Level>& out) const;
};

constexpr ScalarCodec json_declaration(std::type_identity<Scalar>) { return {}; }

constexpr auto json_declaration(std::type_identity<Header>) {
  using namespace platform::json;
  return record<Header>("struct Header", required("instrument_id", &Header::instrument_id),
                        optional("ts_event", &Header::ts_event));
}

constexpr auto json_declaration(std::type_identity<Level>) {
  using namespace platform::json;
  return record<Level>("struct Level", optional("bid_px", &Level::bid_px),
                       optional("ask_px", &Level::ask_px));
}

constexpr auto json_declaration(std::type_identity<Record>) {
  using namespace platform::json;
  return record<Record>("struct Record", optional("hd", &Record::hd),
                        optional("raw_symbol", &Record::raw_symbol),
                        optional("ts_recv", &Record::ts_recv),
                        defaulted("levels", &Record::first_level, FirstLevelCodec{}));
}

template <class C>
platform::json::Status ScalarCodec::read(C& c, Scalar& out) const {
  using platform::json::Kind;
  auto kind = c.peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind == Kind::Number) {
    auto number = c.read_number();
    if (!number) return std::unexpected(number.error());
    if (auto integer = number->as_i64()) {
      out = *integer;
    } else if (auto real = number->as_f64()) {
      out = *real;
    } else {
      return std::unexpected(c.fail("number out of range"));
    }
    return {};
  }
  if (*kind == Kind::String) {
    auto text = c.read_string();
    if (!text) return std::unexpected(text.error());
    out = std::string(*text);
    return {};
  }
  // Like an untagged reader, the value is taken whole before it is refused.
  if (auto s = c.skip(); !s) return s;
  return std::unexpected(c.fail("data did not match any variant of untagged enum Scalar"));
}

template <class C>
platform::json::Status FirstLevelCodec::read(C& c, std::optional<Level>& out) const {
  if (auto s = c.begin_array(); !s) return s;
  out.reset();
  Level dropped;
  while (true) {
    auto more = c.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    Level& level = out ? (dropped = Level{}) : out.emplace();
    if (auto s = platform::json::read(c, level); !s) return s;
  }
}

}  // namespace databento::dbn
