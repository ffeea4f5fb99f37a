// Version-2 pages: bulk option quotes, underlying price rows and expiration lists, each an
// envelope (envelope.h) whose response is read item by item as the reader meets it.
//
// Numbers of version-2 rows: a date is the number YYYYMMDD, truncated toward zero and
// clamped to the signed 32-bit range (not-a-number counts as 0); a time is milliseconds
// after midnight US Eastern, read as the minute ms / 60000, clamped to 0..65535 and
// truncated (34,259,999 ms is minute 570). Every row element must be a JSON number.
//
// Pure; callable from any thread. Results keep the order of the page; a reader returns
// all of its result or fails.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "engine/market/timestamp.h"
#include "feed/assemble.h"
#include "feed/quote_row.h"
#include "platform/json/value.h"
#include "thetadata/theta_error.h"

namespace thetadata::v2 {

// A bulk quote page: a response of contracts {"contract": {"expiration": YYYYMMDD as a JSON
// integer, "strike": thousandths of a dollar, "right": text}, "ticks": [[number, ...],
// ...]}. A tick gives a row at (element 9 as the date, element 0 as the minute) with bid
// element 3 and ask element 7; the contract gives expiry, strike / 1000 and right.
// Failures, in page order, contract by contract: "bad expiration {}" (the integer as
// received; its low 32 bits are read as YYYYMMDD) and "bad right {}" (the text, a long one
// cut as platform::unicode::excerpt cuts it), even for a contract without ticks; then per
// tick "short quote tick of {} fields" (fewer than 10) and "bad date {}" (element 9 as
// format_number shows it).
// The rows are appended to `rows`; on failure `rows` is left as it was.
std::expected<void, ThetaError> parse_quotes(std::string_view page,
                                             std::vector<feed::QuoteRow>& rows);

// Where a price row keeps its price and date; the time is always element 0.
struct PriceColumns {
  std::size_t price;
  std::size_t date;  // REQUIRES: price < date
};
inline constexpr PriceColumns kIndexColumns{1, 2};  // ms, price, date
// A stock's OHLC bar, stamped with its opening time t: ms, open, high, low, close, volume,
// count, date. Its price at t is the open, the first trade at or after t; the close is the
// last trade before the next bar, a price from the future of the quotes standing at t.
inline constexpr PriceColumns kStockColumns{1, 7};

// One price row: fails with "short price row of {} fields" when it has `date` elements or
// fewer, and with "bad date {}" when its date is not one.
std::expected<feed::assemble::UnderlyingPrice, ThetaError> price_point(std::span<const double> row,
                                                                       PriceColumns columns);

// A price page: a response of number rows, each converted with price_point.
std::expected<std::vector<feed::assemble::UnderlyingPrice>, ThetaError> parse_prices(
    std::string_view page, PriceColumns columns);

// One value of an expiration list: a JSON integer within the signed 64-bit range (its low 32
// bits), or a string holding a signed 32-bit integer with white space around it allowed
// ("20240119", " +20240119 "; not "2024-01-19"), read as YYYYMMDD. Anything else fails with
// "bad expiration {}" and the value as compact JSON (a string in double quotes), except
// that a number with a fraction or an exponent shows one ("20240119.0"), cut as
// platform::unicode::excerpt cuts a long text.
std::expected<engine::market::DayNumber, ThetaError> expiration_day(
    const platform::json::Value& value);

// An expiration page: a response of JSON values of any kind, each read with
// expiration_day. Duplicates are kept.
std::expected<std::vector<engine::market::DayNumber>, ThetaError> parse_expirations(
    std::string_view page);

}  // namespace thetadata::v2
