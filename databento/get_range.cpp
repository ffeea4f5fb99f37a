#include "databento/get_range.h"

#include <cstdio>

#include "databento/floor_div.h"

namespace databento::get_range {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The proleptic Gregorian date of a day number (days since 1970-01-01), in eras of 400
// years (146097 days) that start on March 1 so that the leap day ends a year.
Civil civil_from_days(std::int64_t days) {
  days += 719468;  // from 1970-01-01 to 0000-03-01
  const std::int64_t era = floor_div(days, 146097);
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t march_month = (5 * day_of_year + 2) / 153;  // 0 for March
  const auto day = static_cast<unsigned>(day_of_year - (153 * march_month + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(march_month < 10 ? march_month + 3 : march_month - 9);
  return Civil{.year = year_of_era + era * 400 + (month <= 2 ? 1 : 0), .month = month, .day = day};
}

bool stays_plain(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void append_pair(std::string& out, std::string_view name, std::string_view value) {
  if (!out.empty()) out += '&';
  out += name;
  out += '=';
  out += percent_encoded(value);
}

}  // namespace

std::string utc_text(std::int64_t seconds) {
  const Civil date = civil_from_days(floor_div(seconds, kSecondsPerDay));
  const std::int64_t of_day = floor_mod(seconds, kSecondsPerDay);
  char text[64];
  const int length =
      std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                    static_cast<long long>(date.year), date.month, date.day,
                    static_cast<long long>(of_day / 3600), static_cast<long long>(of_day / 60 % 60),
                    static_cast<long long>(of_day % 60));
  return std::string(text, static_cast<std::size_t>(length));
}

std::string percent_encoded(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (stays_plain(byte)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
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
