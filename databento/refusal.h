// What the client reads out of a refused "timeseries.get_range" request, beyond its words
// (databento::detail_of): whether the refusal only says the range holds no data, and where
// the API's data for the range ends, as the refusal names it.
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

// The dataset's available end as a refusal of `body` names it (seconds since 1970-01-01
// UTC): the `available_end` of the `payload` of its object `detail`, else the first time
// after "available end" in `detail` (the refusal's words, databento::detail_of), each read
// as first_named_time reads a text. Nothing when it names neither. The API names it when a
// range reaches past the data it holds; its words may name the query's own start first:
//   {"detail": {"case": "data_start_after_available_end", "message": "`start` in query
//    ('2025-02-20 14:30:00+00:00') was after the available end of dataset OPRA.PILLAR
//    ('2025-02-20 13:00:00+00:00').", ..., "payload": {"dataset": "OPRA.PILLAR", ...,
//    "available_end": "2025-02-20T13:00:00.000000000Z"}}}
std::optional<std::int64_t> available_end(std::string_view body, std::string_view detail);

}  // namespace databento::refusal
