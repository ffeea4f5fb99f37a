/*
 * Builds the get_range form body. utc_text splits the seconds into a day and a second of that day
 * with floor division, then writes the date through the engine calendar. form appends the pairs in
 * a fixed order through append_pair.
 */
#include "databento/get_range.h"

#include <cstdio>

#include "databento/floor_div.h"
#include "engine/market/calendar.h"
#include "feed/http/percent_encoding.h"

namespace databento::get_range {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The separator is added only before the second and later pairs, so the body never starts or ends
// with &.
void append_pair(std::string& out, std::string_view name, std::string_view value) {
  if (!out.empty()) out += '&';
  out += name;
  out += '=';
  // Only the value is percent-encoded, so a value holding & or = cannot add a pair; every name
  // passed in is a literal.
  out += feed::http::percent_encoded(value);
}

}  // namespace

std::string utc_text(std::int64_t seconds) {
  const engine::market::CivilDate date =
      engine::market::civil_from_days(floor_div(seconds, kSecondsPerDay));
  // Worked: -1 gives day -1 and of_day 86399, which is 1969-12-31T23:59:59Z.
  const std::int64_t of_day = floor_mod(seconds, kSecondsPerDay);
  char text[64];
  // %04lld counts a sign in its width, so year -1 prints as "-001", and years past 9999 print
  // wider.
  const int length =
      std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                    static_cast<long long>(date.year), date.month, date.day,
                    static_cast<long long>(of_day / 3600), static_cast<long long>(of_day / 60 % 60),
                    static_cast<long long>(of_day % 60));
  return std::string(text, static_cast<std::size_t>(length));
}

std::string form(const Query& query) {
  std::string out;
  append_pair(out, "dataset", query.dataset);
  append_pair(out, "symbols", std::string(query.option_root) + ".OPT");
  append_pair(out, "stype_in", "parent");
  append_pair(out, "stype_out", "instrument_id");
  append_pair(out, "schema", query.schema);
  append_pair(out, "start", utc_text(query.start));
  append_pair(out, "end", utc_text(query.end));
  append_pair(out, "encoding", "json");
  append_pair(out, "compression", "zstd");
  return out;
}

}  // namespace databento::get_range
