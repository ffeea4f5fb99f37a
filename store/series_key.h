// The name of one cached series and where its day files live.
//
// Layout under the cache root (the per-user application data directory):
//   <root>/chains/<option root>/<interval>m/<YYYYMMDD>.parquet
// for example chains/SPXW/1m/20240229.parquet. A day being written is a temporary file
// beside it, "<YYYYMMDD>.<16 hex digits>.writing", until it is renamed into place.
//
// JSON form: {"option_root": text, "interval_minutes": number}, both required; it is the
// `key` argument of clear_cached_series and the `key` member of a usage entry.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/market/timestamp.h"
#include "platform/json/record.h"
#include "store/error.h"

namespace store {

struct SeriesKey {
  std::string option_root;
  std::uint16_t interval_minutes = 0;

  // The series directory under `root`. An option root must be 1 to 16 bytes, each A to Z
  // or 0 to 9; any other is the `key` error "\"spx\" is not an option root" (the root
  // written as a JSON string). `interval_minutes` is not checked: 0 names "0m". Touches no
  // file.
  std::expected<std::filesystem::path, StoreError> dir(const std::filesystem::path& root) const;

  // By option root in byte order, then by interval: the order of the usage report.
  friend std::strong_ordering operator<=>(const SeriesKey&, const SeriesKey&) = default;
  friend bool operator==(const SeriesKey&, const SeriesKey&) = default;
};

constexpr auto json_declaration(std::type_identity<SeriesKey>) {
  using namespace platform::json;
  return record<SeriesKey>("struct SeriesKey", required("option_root", &SeriesKey::option_root),
                           required("interval_minutes", &SeriesKey::interval_minutes));
}

// The file name of a day: its proleptic Gregorian date as the decimal number
// year x 10000 + month x 100 + day, then ".parquet" (day 19782 is "20240229.parquet").
std::string day_file_name(engine::market::DayNumber day);

// The day whose file day_file_name names `name`, or nothing when no day's file has that
// name (another extension, a sign or leading zeros it does not write, a date that is no
// calendar date or lies outside the 32-bit day numbers).
std::optional<engine::market::DayNumber> day_of_file_name(std::string_view name);

}  // namespace store
