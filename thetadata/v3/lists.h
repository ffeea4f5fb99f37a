// Version-3 pages other than quotes: underlying prices and expiration lists. Both are
// Bodies (body.h) of their records (records.h); pure, callable from any thread.
#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "engine/market/timestamp.h"
#include "feed/assemble.h"
#include "thetadata/theta_error.h"

namespace thetadata::v3 {

// What a price page holds, which decides the member that is the price at a record's time.
enum class PricePage {
  // An index's price at the exact time of each timestamp: `price`, otherwise `close`.
  Index,
  // A stock's OHLC bars, each stamped with its opening time t and holding the trades from t
  // to t + interval: its `open`, the first trade at or after t. The `close` is the last
  // trade before the next bar, a price from the future of the quotes standing at t.
  StockBars,
};

// The points of a price page, in page order, each (timestamp, the price its kind names). A
// record without that price fails with "price row carries neither price nor close" (an
// index) or "price row carries no open" (a stock bar), its timestamp unexamined; a bad
// timestamp with "bad timestamp {}" (each text quoted as platform::unicode::excerpt cuts
// it). The value is not judged here (assembly ignores prices that are not above zero).
std::expected<std::vector<feed::assemble::UnderlyingPrice>, ThetaError> parse_prices(
    std::string_view page, PricePage kind);

// The expiration days of a list page, in page order, duplicates kept; an expiration that is
// not a date (parse_date) fails with "bad expiration {}", the text as received (a long one
// cut as platform::unicode::excerpt cuts it).
std::expected<std::vector<engine::market::DayNumber>, ThetaError> parse_expirations(
    std::string_view page);

}  // namespace thetadata::v3
