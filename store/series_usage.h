// What the cache holds of one series: the statistics the Data screen lists.
//
// JSON form: {"key": SeriesKey, "underlying", "days", "trading_days", "bars", "quotes",
// "first", "last", "bytes"} in this order, `first` and `last` a day number or null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/market/timestamp.h"
#include "platform/json/record.h"
#include "store/series_key.h"

namespace store {

struct SeriesUsage {
  SeriesKey key;                   // as the series' earliest usable file records it
  std::string underlying;          // likewise
  std::uint64_t days = 0;          // usable day files
  std::uint64_t trading_days = 0;  // those with at least one bar
  std::uint64_t bars = 0;          // summed over the usable files
  std::uint64_t quotes = 0;
  std::optional<engine::market::DayNumber> first;  // the earliest day with bars
  std::optional<engine::market::DayNumber> last;   // the latest day with bars
  std::uint64_t bytes = 0;                         // the usable files' sizes

  friend bool operator==(const SeriesUsage&, const SeriesUsage&) = default;
};

constexpr auto json_declaration(std::type_identity<SeriesUsage>) {
  using namespace platform::json;
  return record<SeriesUsage>(
      "struct SeriesUsage", required("key", &SeriesUsage::key),
      required("underlying", &SeriesUsage::underlying), required("days", &SeriesUsage::days),
      required("trading_days", &SeriesUsage::trading_days), required("bars", &SeriesUsage::bars),
      required("quotes", &SeriesUsage::quotes), optional("first", &SeriesUsage::first),
      optional("last", &SeriesUsage::last), required("bytes", &SeriesUsage::bytes));
}

}  // namespace store
