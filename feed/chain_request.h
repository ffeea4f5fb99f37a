// What a chain load asks for: the option root, its underlying, a window of days, how far
// out the expiries reach, the bar interval, the session and the rate and yield that every
// bar carries.
//
// A request is a plain value, copied freely (the loading pipeline makes one per day, the
// Databento pull widens a copy). validate() is the check every load and every vendor fetch
// runs first; each caller turns its text into its own request error.
//
// JSON form (as the load command's arguments carry it): an object with all ten members
// below, in any order (unknown members ignored, a repeated one refused, the first missing
// one in declaration order reported by name), or an array of the ten values in declaration
// order. Day numbers and minutes are whole numbers within their widths (5.0 is refused);
// `rate` and `dividend_yield` take any number. Another kind of value is "invalid type:
// ..., expected struct ChainRequest".
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <type_traits>

#include "engine/market/timestamp.h"
#include "feed/underlying.h"
#include "platform/json/record.h"

namespace feed {

// The bar intervals a request may ask for, in minutes.
inline constexpr std::array<std::uint16_t, 6> kAllowedIntervals = {1, 5, 10, 15, 30, 60};

struct ChainRequest {
  std::string option_root;  // also names the cached series
  Underlying underlying;
  engine::market::DayNumber start = 0;  // first day of the window
  engine::market::DayNumber end = 0;    // last day of the window, inclusive
  std::uint16_t interval_minutes = 0;   // one of kAllowedIntervals once validated
  // How many calendar days past a bar's date the loaded expiries reach (0: only contracts
  // expiring that day).
  std::uint32_t max_dte = 0;
  engine::market::MinuteOfDay session_start_minute = 0;  // US Eastern, the first bar
  engine::market::MinuteOfDay session_end_minute = 0;    // US Eastern, the last bar
  double rate = 0;            // continuously compounded, fraction per year
  double dividend_yield = 0;  // continuous, fraction per year

  // Checks, in this order, and answers the first failure's text:
  //   end before start                  "end date precedes start date"
  //   interval not in kAllowedIntervals "interval of 45 minutes is not one of [1, 5, 10, 15,
  //                                      30, 60]"
  //   session end not after its start   "session ends before it starts"
  // Nothing else is checked (not the root, the symbol, max_dte, whether the minutes lie
  // within a day, nor rate and yield).
  [[nodiscard]] std::expected<void, std::string> validate() const;

  // The window's calendar days, end - start + 1, or 0 when end precedes start; in 64 bits,
  // since the widest window, from the first day number to the last, has 2^32 days.
  std::uint64_t window_days() const;

  friend bool operator==(const ChainRequest&, const ChainRequest&) = default;
};

constexpr auto json_declaration(std::type_identity<ChainRequest>) {
  using namespace platform::json;
  using R = ChainRequest;
  return record<R>("struct ChainRequest", required("option_root", &R::option_root),
                   required("underlying", &R::underlying), required("start", &R::start),
                   required("end", &R::end), required("interval_minutes", &R::interval_minutes),
                   required("max_dte", &R::max_dte),
                   required("session_start_minute", &R::session_start_minute),
                   required("session_end_minute", &R::session_end_minute),
                   required("rate", &R::rate), required("dividend_yield", &R::dividend_yield));
}

}  // namespace feed
