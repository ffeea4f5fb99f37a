// How long Databento asks a client to wait before it asks again: the Retry-After header of
// an answer that limits its requests (429) or says the service is unavailable (503).
//
// HTTP gives the header as delta-seconds ("5") or as an HTTP-date, a moment in UTC in one of
// the three forms every recipient must accept: "Fri, 08 Mar 2024 14:31:05 GMT" (the one
// senders use), "Friday, 08-Mar-24 14:31:05 GMT" and "Fri Mar  8 14:31:05 2024". Pure; safe
// from any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace databento::retry_after {

// The wait `value` asks for, counted from `now`: the seconds it gives, or the time from now
// to its date (none once the date has passed). Nothing when the value is neither form
// (a sign, a fraction, another zone than GMT, a month or day name misspelt). A date's
// two-digit year is the one of the century that puts it at most 50 years after `now`.
// Delta-seconds beyond a year are taken as a year.
std::optional<std::chrono::milliseconds> wait(std::string_view value,
                                              std::chrono::system_clock::time_point now);

}  // namespace databento::retry_after
