// The texts the terminal writes inside its answers, in both API versions: dates,
// timestamps and option rights, and the way numbers are shown in our messages about them.
//
// Pure functions over UTF-8 text (every text here came out of a checked JSON string); no
// state, callable from any thread. Times of day are US Eastern exactly as the terminal
// writes them: nothing is converted between zones.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine/market/timestamp.h"
#include "engine/types/option_type.h"
#include "thetadata/theta_error.h"

namespace thetadata {

// A signed 32-bit decimal integer written as an optional "+" or "-" and one or more digits,
// nothing else; nothing when the text breaks that or is out of range.
std::optional<std::int32_t> parse_i32(std::string_view text);

// The day number of a date written "YYYY-MM-DD" (each part a signed 32-bit integer, so
// "2024-1-5" and "+2024-01-05" are dates) or as the integer YYYYMMDD, with white space
// around it allowed. The parts combine as year x 10000 + month x 100 + day in wrapping
// 32-bit arithmetic, then read as YYYYMMDD: a month of 1 to 12 and a day of 1 to 31 give
// a day number (2023-02-30 is 2 March 2023), anything else nothing.
std::optional<engine::market::DayNumber> parse_date(std::string_view text);

// "c" or "call" give Call, "p" or "put" give Put, compared after trimming white space and
// without regard to ASCII letter case; anything else gives nothing.
std::optional<engine::types::OptionType> parse_right(std::string_view text);

// A number as our messages show it: the shortest decimal text that reads back to the same
// 64-bit value, never with an exponent and without a fraction when whole (5, 0.05,
// 20240105); "NaN", "inf" and "-inf" for the values that are not finite.
std::string format_number(double value);

namespace v3 {

// A version-3 timestamp "YYYY-MM-DDTHH:MM[:...]": the date as parse_date reads it, the
// hour (0 to 23) and minute (0 to 59) each an unsigned decimal integer with an optional
// "+"; whatever follows a second colon (seconds, fractions, a zone) is not examined, so
// 09:30:59.999 is minute 570. Fails with the "parse" error "bad timestamp {text}", the
// text as received (a long one cut as platform::unicode::excerpt cuts it).
std::expected<engine::market::Timestamp, ThetaError> parse_timestamp(std::string_view text);

// The same test without building the error: for readers that report later.
std::optional<engine::market::Timestamp> read_timestamp(std::string_view text);

}  // namespace v3
}  // namespace thetadata
