// The metadata record of a day file, kept as JSON in the file's key-value metadata under
// the key "quandrel.day".
//
// JSON form: one compact object with the members format_version, date, option_root,
// underlying, interval_minutes, coverage {expiry_horizon, session_start_minute,
// session_end_minute}, bars, quotes, price_scale, in that order. Read from an object in
// any order (unknown members ignored, `price_scale` null or missing) or from the array of
// the nine values in member order (`coverage` then also an array); every other member is
// required and must fit its type.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/market/timestamp.h"
#include "platform/json/record.h"

namespace store {

// What a day file covers: the expiries and the session of the pull that produced it.
struct Coverage {
  // The last expiration day the pull asked for (the day plus its max_dte): a day number.
  engine::market::DayNumber expiry_horizon = 0;
  engine::market::MinuteOfDay session_start_minute = 0;
  engine::market::MinuteOfDay session_end_minute = 0;

  friend bool operator==(const Coverage&, const Coverage&) = default;
};

constexpr auto json_declaration(std::type_identity<Coverage>) {
  using namespace platform::json;
  return record<Coverage>("struct Coverage", required("expiry_horizon", &Coverage::expiry_horizon),
                          required("session_start_minute", &Coverage::session_start_minute),
                          required("session_end_minute", &Coverage::session_end_minute));
}

}  // namespace store

namespace store::day {

// The format version this code writes, and the only one whose days a load uses. Version
// 3 changed what a day holds, not how it is laid out: a Databento bar is the minute its
// record is stamped, one-sided quotes are kept (bid 0), and a monthly listed on a Saturday
// expires on its last trading day. Days of an earlier version are kept on disk and counted
// by the usage report, but a load finds them missing and pulls them again; days of a later
// version are kept and count as nothing.
inline constexpr std::uint32_t kFormatVersion = 3;

struct DayMeta {
  std::uint32_t format_version = kFormatVersion;
  engine::market::DayNumber date = 0;
  std::string option_root;
  std::string underlying;  // as the load that wrote the file knew it
  std::uint16_t interval_minutes = 0;
  Coverage coverage;
  std::uint64_t bars = 0;    // snapshots of the day
  std::uint64_t quotes = 0;  // quotes of the day: the file's row count
  // 100, 1000 or 10000 when bid and ask are stored as scaled integers; absent for floats.
  std::optional<std::int32_t> price_scale;

  friend bool operator==(const DayMeta&, const DayMeta&) = default;
};

constexpr auto json_declaration(std::type_identity<DayMeta>) {
  using namespace platform::json;
  return record<DayMeta>(
      "struct DayMeta", required("format_version", &DayMeta::format_version),
      required("date", &DayMeta::date), required("option_root", &DayMeta::option_root),
      required("underlying", &DayMeta::underlying),
      required("interval_minutes", &DayMeta::interval_minutes),
      required("coverage", &DayMeta::coverage), required("bars", &DayMeta::bars),
      required("quotes", &DayMeta::quotes), optional("price_scale", &DayMeta::price_scale));
}

// Reads the metadata text of a day file. Answers the record for kFormatVersion, and for an
// earlier version whose record reads as this one (its `format_version` tells them apart);
// nothing for a later version, whatever shape the rest has (a later format may change
// it), or for an earlier one whose record does not read so; the JSON reader's message
// when the text is not JSON, has no readable `format_version`, or is a record of
// kFormatVersion that does not read. White space may surround the value; nothing else may
// follow it. Thread safe.
std::expected<std::optional<DayMeta>, std::string> read_day_meta(std::string_view text);

}  // namespace store::day
