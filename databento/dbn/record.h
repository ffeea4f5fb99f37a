// One record of a Databento JSON-lines answer, and the prices and time it carries.
//
// Every member is optional: definition records carry `raw_symbol`, quote records carry
// `levels`, and either may lack a time. A missing or unusable price, time or symbol is not
// an error here; the caller skips the record. Records are plain values, safe to share
// read-only between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace databento::dbn {

// A value that Databento writes either as a JSON number or as text: prices are integers in
// units of 1e-9 dollar (or decimal text), times are integers of nanoseconds since
// 1970-01-01 UTC (or ISO 8601 text). 64-bit integers often arrive as quoted text.
using Scalar = std::variant<std::int64_t, double, std::string>;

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
  std::vector<Level> levels;              // only the first is used

  // The first level's bid and ask, when the record has a level and both are prices.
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

}  // namespace databento::dbn
