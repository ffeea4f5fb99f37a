#include "app/chain/chain_summary.h"

#include <algorithm>
#include <vector>

namespace quandrel_lib {

namespace {

using engine::market::DayNumber;

// The distinct expiry days of every quote. Quotes come grouped by expiry, so a change of
// expiry between neighbours is rare and the sorted list of days seen stays short.
std::uint64_t distinct_expiries(std::span<const engine::market::Snapshot> snapshots) {
  std::vector<DayNumber> seen;
  for (const engine::market::Snapshot& bar : snapshots) {
    bool have_last = false;
    DayNumber last = 0;
    for (const engine::market::Quote& quote : bar.quotes) {
      if (have_last && quote.expiry == last) continue;
      have_last = true;
      last = quote.expiry;
      const auto at = std::lower_bound(seen.begin(), seen.end(), last);
      if (at == seen.end() || *at != last) seen.insert(at, last);
    }
  }
  return seen.size();
}

}  // namespace

ChainSummary summarise(const feed::ChainRequest& request,
                       std::span<const engine::market::Snapshot> snapshots, LoadSource source) {
  ChainSummary summary{.option_root = request.option_root,
                       .underlying = request.underlying.symbol(),
                       .bars = snapshots.size(),
                       .source = std::move(source)};
  for (const engine::market::Snapshot& bar : snapshots) summary.quotes += bar.quotes.size();
  summary.expiries = distinct_expiries(snapshots);
  if (!snapshots.empty()) {
    summary.first = snapshots.front().time;
    summary.last = snapshots.back().time;
    summary.spot = snapshots.back().spot;
  }
  return summary;
}

}  // namespace quandrel_lib
