// Where a loaded window came from: the answer beside a load's snapshots, written by the
// load command as the member "source" of its chain summary.
//
// JSON form, members in this order: {"pulled_from": null | {"vendor": "databento"} |
// {"vendor": "theta", "version": "v2" | "v3"}, "days_cached": n, "days_pulled": n}.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "app/loading/vendor.h"
#include "platform/json/record.h"

namespace quandrel_lib {

struct LoadSource {
  // The source's vendor when this load pulled at least one day, else absent.
  std::optional<Vendor> pulled_from;
  // The window's calendar days (end - start + 1, or 0) less days_pulled.
  std::uint64_t days_cached = 0;
  // Days fetched from the vendor and handed to the writer, stored or not (today's
  // unfinished day counts here but is not kept).
  std::uint64_t days_pulled = 0;

  friend bool operator==(const LoadSource&, const LoadSource&) = default;
};

// Stored format: the member names never change; the interface reads them.
constexpr auto json_declaration(std::type_identity<LoadSource>) {
  using namespace platform::json;
  return record<LoadSource>("struct LoadSource", optional("pulled_from", &LoadSource::pulled_from),
                            required("days_cached", &LoadSource::days_cached),
                            required("days_pulled", &LoadSource::days_pulled));
}

}  // namespace quandrel_lib
