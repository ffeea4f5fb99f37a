// The day an option listed by the terminal expires on, as the engine counts it.
//
// Before 2015, monthly options expired on the Saturday after their last trading day, and the
// terminal lists them so in both API versions, in expiration lists and in quote rows (its
// own example lists AAPL 2012-06-16, a Saturday). For the engine such an option expires on
// the Friday before: its last trading day, and for AM-settled options the day they settle.
// The terminal is still asked in its own days: a request names the listed expiration.
//
// Pure day arithmetic; callable from any thread.
#pragma once

#include <cstdint>

#include "engine/market/timestamp.h"

namespace thetadata {

// The expiry of an option listed to expire on `listed`: the Friday before for a Saturday,
// otherwise the day itself.
engine::market::DayNumber expiry_of_listed(engine::market::DayNumber listed);

// The latest listed day whose option expires by `day` (expiry_of_listed at or before it):
// the Saturday after a Friday, otherwise the day itself. In 64 bits, like the horizons
// (day + max_dte) it is asked for.
std::int64_t listed_horizon(std::int64_t day);

}  // namespace thetadata
