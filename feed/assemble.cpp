#include "feed/assemble.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace feed::assemble {

namespace {

using engine::market::Quote;
using engine::market::Snapshot;
using engine::market::Timestamp;

std::uint64_t key_of(Timestamp t) {
  return (std::uint64_t{static_cast<std::uint32_t>(t.date)} << 16) | t.minute_et;
}

// A bar with a price, and where its quotes gather once a row for it is kept.
struct Bar {
  double spot = 0;
  std::uint32_t group = kNoGroup;
  static constexpr std::uint32_t kNoGroup = UINT32_MAX;
};

struct Group {
  Timestamp time;
  double spot = 0;
  std::vector<Quote> quotes;
};

}  // namespace

std::vector<Snapshot> assemble(std::span<const UnderlyingPrice> prices,
                               std::span<const QuoteRow> rows, double rate, double dividend_yield) {
  std::unordered_map<std::uint64_t, Bar> bars;
  bars.reserve(prices.size());
  for (const auto& [time, price] : prices) {
    if (price > 0) bars[key_of(time)].spot = price;
  }

  // The price table and the bars' quote lists share one hashed lookup per row; the bars are
  // put in time order once, at the end.
  std::vector<Group> groups;
  for (const QuoteRow& row : rows) {
    if (row.ask <= 0) continue;
    auto it = bars.find(key_of(row.time));
    if (it == bars.end()) continue;
    Bar& bar = it->second;
    if (bar.group == Bar::kNoGroup) {
      bar.group = static_cast<std::uint32_t>(groups.size());
      groups.push_back(Group{row.time, bar.spot, {}});
    }
    groups[bar.group].quotes.push_back(Quote{.strike = row.strike,
                                             .bid = row.bid < 0 ? 0.0 : row.bid,
                                             .ask = row.ask,
                                             .expiry = row.expiry,
                                             .right = row.right});
  }

  std::sort(groups.begin(), groups.end(),
            [](const Group& a, const Group& b) { return a.time < b.time; });
  std::vector<Snapshot> out;
  out.reserve(groups.size());
  for (Group& g : groups) {
    out.push_back(Snapshot{.quotes = std::move(g.quotes),
                           .time = g.time,
                           .spot = g.spot,
                           .rate = rate,
                           .dividend_yield = dividend_yield});
  }
  return out;
}

}  // namespace feed::assemble
