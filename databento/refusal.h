// What the client reads out of a refused "timeseries.get_range" request, beyond its words
// (databento::detail_of): whether the refusal only says the range holds no data, and the
// time a refusal names, which is where the API's data for the range ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace databento::refusal {

// Whether the words of the body's JSON `detail` (json_detail::read: its text, or the
// `message` of its object form), in ASCII lower case, contain "no data" or "no records":
// the API's way of saying that an otherwise good range is empty. A body without such a
// `detail` says nothing of the kind.
bool says_no_data(std::string_view body);

// The instant (seconds since 1970-01-01 UTC) of the first run of 19 bytes in `detail`
// shaped "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DDTHH:MM:SS" (digits where the letters are, "-"
// and ":" exactly there), read as UTC. Nothing when there is no such run, or when the first
// one is not a valid time (a month of 13, an hour of 24).
std::optional<std::int64_t> first_named_time(std::string_view detail);

}  // namespace databento::refusal
