// The vendor a chain source pulls from: the ThetaData Terminal with its API version, or
// Databento. Three values, in this order: ThetaData v2, ThetaData v3, Databento.
//
// JSON form (written as the `pulled_from` of a load's source): {"vendor": "theta",
// "version": "v2" | "v3"} or {"vendor": "databento"}. Stored format: the names never
// change.
#pragma once

#include <type_traits>
#include <variant>

#include "platform/json/record.h"
#include "platform/json/tagged.h"
#include "thetadata/api_version.h"

namespace quandrel_lib {

namespace vendor {

struct ThetaData {
  thetadata::ApiVersion version = thetadata::ApiVersion::V3;
  friend bool operator==(const ThetaData&, const ThetaData&) = default;
};

struct Databento {
  friend bool operator==(const Databento&, const Databento&) = default;
};

constexpr auto json_declaration(std::type_identity<ThetaData>) {
  using namespace platform::json;
  return record<ThetaData>("struct variant Vendor::ThetaData",
                           required("version", &ThetaData::version));
}

constexpr auto json_declaration(std::type_identity<Databento>) {
  return platform::json::record<Databento>("struct variant Vendor::Databento");
}

}  // namespace vendor

struct Vendor : std::variant<vendor::ThetaData, vendor::Databento> {
  using variant::variant;
};

constexpr auto json_declaration(std::type_identity<Vendor>) {
  return platform::json::internally_tagged<Vendor>("Vendor", "vendor", {"theta", "databento"});
}

}  // namespace quandrel_lib
