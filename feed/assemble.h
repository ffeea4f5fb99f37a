// The last step of every vendor fetch: a day's quote rows and the underlying's prices
// turned into the chain's snapshots.
//
// Plain value code: no input or output, no shared state; the fetch threads of a load call
// it concurrently on their own data.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "engine/market/snapshot.h"
#include "engine/market/timestamp.h"
#include "feed/quote_row.h"

namespace feed::assemble {

// The underlying's price (dollars) at one bar, as the vendor reported it.
using UnderlyingPrice = std::pair<engine::market::Timestamp, double>;

// One snapshot per bar that has a positive underlying price and at least one usable row, in
// time order (date, then minute). Never fails: what cannot be used is dropped.
//
// Prices: only prices greater than zero count (zero, negative and NaN are ignored); of
// several for one bar the last one counts. Rows: a row whose ask is zero or negative, or
// whose bar has no price, is dropped; a negative bid becomes 0. A bar's quotes keep the
// order of their rows; rows are never merged, deduplicated or sorted, and the order of
// rows across bars does not matter. Every snapshot carries `rate` and `dividend_yield`.
std::vector<engine::market::Snapshot> assemble(std::span<const UnderlyingPrice> prices,
                                               std::span<const QuoteRow> rows, double rate,
                                               double dividend_yield);

}  // namespace feed::assemble
