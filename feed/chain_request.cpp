/*
 * Checks a chain request's fields in a fixed order and counts the days of its window; both answers
 * read only the request itself.
 */
#include "feed/chain_request.h"

#include <algorithm>

namespace feed {

namespace {

std::string interval_refusal(std::uint16_t interval) {
  // The list is built from kAllowedIntervals itself, so changing that array changes this text,
  // e.g. "interval of 45 minutes is not one of [1, 5, 10, 15, 30, 60]".
  std::string text = "interval of " + std::to_string(interval) + " minutes is not one of [";
  for (std::size_t i = 0; i < kAllowedIntervals.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(kAllowedIntervals[i]);
  }
  return text + "]";
}

}  // namespace

std::expected<void, std::string> ChainRequest::validate() const {
  if (end < start) return std::unexpected("end date precedes start date");
  if (std::find(kAllowedIntervals.begin(), kAllowedIntervals.end(), interval_minutes) ==
      kAllowedIntervals.end()) {
    return std::unexpected(interval_refusal(interval_minutes));
  }
  if (session_end_minute <= session_start_minute) {
    return std::unexpected("session ends before it starts");
  }
  return {};
}

std::uint64_t ChainRequest::window_days() const {
  // Widened to 64 bits before subtracting, so start INT32_MIN and end INT32_MAX give 2^32 without
  // overflow.
  const std::int64_t days = std::int64_t{end} - start + 1;
  return days > 0 ? static_cast<std::uint64_t>(days) : 0;
}

}  // namespace feed
