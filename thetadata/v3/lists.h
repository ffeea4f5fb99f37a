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

// The points of a price page, in page order. A record's value is its `price` when present,
// otherwise its `close`; one with neither fails with "price row carries neither price nor
// close" (its timestamp unexamined), and a bad timestamp with "bad timestamp {}". The value
// is not judged here (assembly ignores prices that are not above zero).
std::expected<std::vector<feed::assemble::UnderlyingPrice>, ThetaError> parse_prices(
    std::string_view page);

// The expiration days of a list page, in page order, duplicates kept; an expiration that is
// not a date (parse_date) fails with "bad expiration {}", the text as received.
std::expected<std::vector<engine::market::DayNumber>, ThetaError> parse_expirations(
    std::string_view page);

}  // namespace thetadata::v3
