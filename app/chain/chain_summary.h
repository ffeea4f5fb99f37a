// What a chain load answers, and what `loaded_chain` answers again: the loaded window in
// numbers.
//
// JSON form (compact, members in this order): {"option_root": text, "underlying": text,
// "bars": n, "quotes": n, "expiries": n, "first": timestamp | null, "last": timestamp |
// null, "spot": number | null, "source": load source}; a timestamp is {"date": day,
// "minute_et": minute}. Stored format: the names never change; the interface reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "app/loading/load_source.h"
#include "engine/market/snapshot.h"
#include "engine/market/timestamp.h"
#include "feed/chain_request.h"
#include "platform/json/record.h"

namespace quandrel_lib {

struct ChainSummary {
  std::string option_root = {};  // the request's, as sent
  std::string underlying = {};   // the symbol of the request's underlying (index or stock)
  std::uint64_t bars = 0;        // snapshots
  std::uint64_t quotes = 0;
  std::uint64_t expiries = 0;                           // distinct expiry days among all quotes
  std::optional<engine::market::Timestamp> first = {};  // none without snapshots
  std::optional<engine::market::Timestamp> last = {};
  std::optional<double> spot = {};  // the last snapshot's
  LoadSource source = {};

  friend bool operator==(const ChainSummary&, const ChainSummary&) = default;
};

constexpr auto json_declaration(std::type_identity<ChainSummary>) {
  using namespace platform::json;
  using S = ChainSummary;
  return record<S>("struct ChainSummary", required("option_root", &S::option_root),
                   required("underlying", &S::underlying), required("bars", &S::bars),
                   required("quotes", &S::quotes), required("expiries", &S::expiries),
                   optional("first", &S::first), optional("last", &S::last),
                   optional("spot", &S::spot), required("source", &S::source));
}

// The summary of `snapshots` (in time order), loaded for `request` from `source`.
ChainSummary summarise(const feed::ChainRequest& request,
                       std::span<const engine::market::Snapshot> snapshots, LoadSource source);

}  // namespace quandrel_lib
