// The source choice of a chain load: the cache alone, the ThetaData Terminal at an API
// version, or Databento (with the saved key, or keyless when none is saved). The load
// command reads it from its `source` argument and hands it to the load unchanged
// (app/load_window.h turns it into a chain source).
//
// JSON form (as the interface sends it): an object tagged by `vendor`: {"vendor":
// "cache"}, {"vendor": "theta", "version": "v2" | "v3"} or {"vendor": "databento"};
// other members are ignored. Another vendor is refused with "unknown variant `x`,
// expected one of `cache`, `theta`, `databento`", a ThetaData choice without its version
// with "missing field `version`". Stored format: the names never change.
#pragma once

#include <type_traits>
#include <variant>

#include "app/loading/vendor.h"
#include "platform/json/record.h"
#include "platform/json/tagged.h"

namespace quandrel_lib {

namespace source {

// Only days already in the cache; nothing is downloaded.
struct Cache {
  friend bool operator==(const Cache&, const Cache&) = default;
};

constexpr auto json_declaration(std::type_identity<Cache>) {
  return platform::json::record<Cache>("struct variant Source::Cache");
}

}  // namespace source

// The vendor choices are the vendors themselves (app/vendor.h): the terminal on this
// machine at its version, or the historical API with the saved key (keyless without one).
struct Source : std::variant<source::Cache, vendor::ThetaData, vendor::Databento> {
  using variant::variant;
};

constexpr auto json_declaration(std::type_identity<Source>) {
  return platform::json::internally_tagged<Source>("Source", "vendor",
                                                   {"cache", "theta", "databento"});
}

}  // namespace quandrel_lib
