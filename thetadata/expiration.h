// The day an option listed by the terminal expires on, as the engine counts it.
//
// Before 2015, monthly options expired on the Saturday after their last trading day, and the
// terminal lists them so in both API versions, in expiration lists and in quote rows (its
// own example lists AAPL 2012-06-16, a Saturday). For the engine such an option expires on
// the Friday before, or on the Thursday when that Friday is Good Friday and the exchanges
// are shut (April 2014's monthly, listed 2014-04-19, expires on Thursday the 17th): the
// last trading day of a PM-settled option, and the day an AM-settled one (SPX) settles on
// the opening prices, having last traded the day before; the engine counts the latter
// expired from that day's first bar, at its spot.
// The terminal is still asked in its own days: a request names the listed expiration.
//
// Pure day arithmetic; callable from any thread.
#pragma once

#include <cstdint>

#include "engine/market/timestamp.h"

namespace thetadata {

// The expiry of an option listed to expire on `listed`: for a Saturday the Friday before,
// or the Thursday before when that Friday is Good Friday; otherwise the day itself.
engine::market::DayNumber expiry_of_listed(engine::market::DayNumber listed);

// The latest listed day whose option expires by `day` (expiry_of_listed at or before it):
// the Saturday after a Friday, and after the Good Friday that follows a Thursday;
// otherwise the day itself. Every listing up to it expires by `day` but one on Good Friday
// itself, which no option is, the market being shut. In 64 bits, like the horizons
// (day + max_dte) it is asked for.
std::int64_t listed_horizon(std::int64_t day);

}  // namespace thetadata
