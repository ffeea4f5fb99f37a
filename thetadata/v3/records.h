// The records of version-3 pages, declared once for the JSON reader.
//
// Texts that carry a date, a timestamp or a right are read into their meaning as they are
// met (page_reading.h); members not listed are ignored, a listed member given twice or a
// required one missing makes the record unfit. Numbers take any JSON number, held as a
// 64-bit float in dollars; null or a string in their place is unfit. The reader also takes
// each record as an array of its members' values in the order listed (the terminal sends
// objects; nothing relies on it).
#pragma once

#include <optional>
#include <type_traits>

#include "platform/json/record.h"
#include "thetadata/page_reading.h"

namespace thetadata::v3 {

// The contract of a grouped chain record.
struct Contract {
  DateText expiration;
  double strike = 0;
  RightText right;
};

// One quote of a grouped chain record's `data`.
struct Tick {
  TimeText timestamp;
  double bid = 0;
  double ask = 0;
};

// One underlying price: an index's `price` (or `close`), or a stock's OHLC bar, stamped at
// its opening time, with its `open`; any of them may be missing or null.
struct PriceRecord {
  TimeText timestamp;
  std::optional<double> price;
  std::optional<double> close;
  std::optional<double> open;
};

// One entry of an expiration list.
struct Expiration {
  DateText expiration;
};

constexpr auto json_declaration(std::type_identity<Contract>) {
  using namespace platform::json;
  return record<Contract>("struct Contract", required("expiration", &Contract::expiration),
                          required("strike", &Contract::strike),
                          required("right", &Contract::right));
}

constexpr auto json_declaration(std::type_identity<Tick>) {
  using namespace platform::json;
  return record<Tick>("struct Tick", required("timestamp", &Tick::timestamp),
                      required("bid", &Tick::bid), required("ask", &Tick::ask));
}

constexpr auto json_declaration(std::type_identity<PriceRecord>) {
  using namespace platform::json;
  return record<PriceRecord>("struct PriceRecord", required("timestamp", &PriceRecord::timestamp),
                             optional("price", &PriceRecord::price),
                             optional("close", &PriceRecord::close),
                             optional("open", &PriceRecord::open));
}

constexpr auto json_declaration(std::type_identity<Expiration>) {
  using namespace platform::json;
  return record<Expiration>("struct Expiration", required("expiration", &Expiration::expiration));
}

}  // namespace thetadata::v3
