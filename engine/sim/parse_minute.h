// Reads the strategy's "HH:MM" entry and exit times (US Eastern).
#pragma once

#include <expected>
#include <string_view>

#include "engine/market/timestamp.h"
#include "engine/sim/backtest_error.h"

namespace engine::sim {

// The minute of day (0 to 1439) of an hour-and-minute text. Surrounding Unicode white
// space is ignored; the hour and the minute are each an optional "+" followed by one or
// more ASCII digits (leading zeros allowed), separated by the first ":", with the hour at
// most 23 and the minute at most 59. So "09:35", "0009:0035" and " 9:35 " are 575 and
// "+9:+05" is 545, while "24:00", "12:60", "12", "12:", ":30", "-1:00", "09:35:00" and
// "9 :35" are refused.
//
// Errors: bad_time carrying `text` exactly as passed in, surrounding blanks included.
std::expected<market::MinuteOfDay, BacktestError> parse_minute(std::string_view text);

}  // namespace engine::sim
