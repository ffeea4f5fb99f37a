#include "engine/sim/chain_index.h"

#include <cassert>
#include <unordered_map>

#include "engine/market/calendar.h"
#include "engine/math/implied_vol.h"

namespace engine::sim {

std::span<const std::optional<double>> ExpiryQuotes::deltas(types::OptionType right) const {
  const auto r = static_cast<std::size_t>(right);
  deltas_once_[r].call([&] {
    const market::Snapshot& s = *snapshot_;
    const math::ExpiryTerms expiry(s.spot, years_, s.rate, s.dividend_yield);
    std::vector<std::optional<double>>& out = deltas_[r];
    out.reserve(by_right_[r].size());
    for (std::uint32_t i : by_right_[r]) {
      const market::Quote& q = s.quotes[i];
      out.push_back(math::implied_delta(right, (q.bid + q.ask) / 2, expiry, q.strike));
    }
  });
  return deltas_[r];
}

SnapshotIndex::SnapshotIndex(const market::Snapshot& snapshot) {
  assert(snapshot.quotes.size() <= UINT32_MAX);
  // First pass: the expiries in the order of their first quote. Producers usually list a
  // snapshot expiry by expiry, so the previous quote's group is tried before the map.
  std::vector<market::DayNumber> order;
  std::unordered_map<market::DayNumber, std::uint32_t> group_of;
  std::vector<std::uint32_t> group_by_quote(snapshot.quotes.size());
  std::uint32_t last = 0;
  for (std::size_t i = 0; i < snapshot.quotes.size(); ++i) {
    const market::DayNumber expiry = snapshot.quotes[i].expiry;
    if (order.empty() || order[last] != expiry) {
      auto [it, inserted] = group_of.try_emplace(expiry, static_cast<std::uint32_t>(order.size()));
      if (inserted) order.push_back(expiry);
      last = it->second;
    }
    group_by_quote[i] = last;
  }

  count_ = order.size();
  groups_ = std::make_unique<ExpiryQuotes[]>(count_);
  for (std::size_t g = 0; g < count_; ++g) {
    ExpiryQuotes& group = groups_[g];
    group.snapshot_ = &snapshot;
    group.expiry_ = order[g];
    group.years_ = market::years_to_expiry(snapshot.time.date, snapshot.time.minute_et, order[g]);
  }
  // Second pass: each group's quotes by right, in lists sized by a count first.
  std::vector<std::uint32_t> counts(2 * count_);
  for (std::size_t i = 0; i < snapshot.quotes.size(); ++i) {
    ++counts[2 * group_by_quote[i] + static_cast<std::size_t>(snapshot.quotes[i].right)];
  }
  for (std::size_t g = 0; g < count_; ++g) {
    for (std::size_t r = 0; r < 2; ++r) groups_[g].by_right_[r].reserve(counts[2 * g + r]);
  }
  for (std::size_t i = 0; i < snapshot.quotes.size(); ++i) {
    const auto right = static_cast<std::size_t>(snapshot.quotes[i].right);
    groups_[group_by_quote[i]].by_right_[right].push_back(static_cast<std::uint32_t>(i));
  }
}

ChainIndex::ChainIndex(std::span<const market::Snapshot> snapshots)
    : snapshots_(snapshots), slots_(std::make_unique<Slot[]>(snapshots.size())) {}

ChainIndex::~ChainIndex() = default;

const SnapshotIndex& ChainIndex::at(std::size_t i) const {
  assert(i < snapshots_.size());
  Slot& slot = slots_[i];
  slot.once.call([&] { slot.index = std::make_unique<SnapshotIndex>(snapshots_[i]); });
  return *slot.index;
}

}  // namespace engine::sim
