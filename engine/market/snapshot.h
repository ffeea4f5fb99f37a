// One bar of a chain: its quotes, its moment, the underlying's price, rate and yield.
#pragma once

#include <vector>

#include "engine/market/quote.h"
#include "engine/market/timestamp.h"

namespace engine::market {

// The chain at one bar. A chain is a list of snapshots in non-decreasing time order;
// consumers receive it read-only. The order of `quotes` is the producer's and decides
// ties when the simulator picks expiries and strikes.
struct Snapshot {
  std::vector<Quote> quotes;
  Timestamp time;
  double spot = 0;            // dollars
  double rate = 0;            // continuously compounded, fraction per year
  double dividend_yield = 0;  // continuous, fraction per year
};

}  // namespace engine::market
