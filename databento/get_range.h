// The form body of a "timeseries.get_range" request to the Databento historical API: one
// schema of one option root's contracts over a range of UTC seconds, as JSON lines
// compressed with zstd.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace databento::get_range {

// What one request asks for. The range is in seconds since 1970-01-01 UTC, start
// inclusive, end exclusive.
struct Query {
  std::string_view dataset;      // "OPRA.PILLAR"
  std::string_view option_root;  // every contract of the root is asked for ("SPXW.OPT")
  std::string_view schema;       // "definition", "cbbo-1m"
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// The form body, exactly these nine pairs in this order: dataset, symbols (the root
// followed by ".OPT"), stype_in=parent, stype_out=instrument_id, schema, start and end (as
// utc_text writes them), encoding=json, compression=zstd; each value percent-encoded, the
// pairs joined by "&". For the root SPXW, the schema definition and the day 2024-03-08:
//   dataset=OPRA.PILLAR&symbols=SPXW.OPT&stype_in=parent&stype_out=instrument_id&
//   schema=definition&start=2024-03-08T05%3A00%3A00Z&end=2024-03-09T05%3A00%3A00Z&
//   encoding=json&compression=zstd
std::string form(const Query& query);

// An instant as the API takes it: "YYYY-MM-DDTHH:MM:SSZ" in UTC ("2024-03-08T05:00:00Z").
// The year has at least four digits, a sign before them when it is negative ("-001").
std::string utc_text(std::int64_t seconds);

}  // namespace databento::get_range
