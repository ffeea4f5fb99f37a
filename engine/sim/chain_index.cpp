#include "engine/sim/chain_index.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/market/calendar.h"
#include "engine/math/implied_vol.h"

namespace engine::sim {
namespace {

// Expiries a snapshot lists that are found by a look through those met so far; a map
// serves a snapshot with more (a wide surface listed expiry by expiry needs neither).
constexpr std::size_t kListedExpiries = 16;

}  // namespace

math::ExpiryTerms ExpiryQuotes::terms() const {
  const market::Snapshot& s = *snapshot_;
  return math::ExpiryTerms(s.spot, years_, s.rate, s.dividend_yield);
}

std::optional<double> ExpiryQuotes::delta_of(types::OptionType right, std::size_t i,
                                             const math::ExpiryTerms& terms) const {
  const market::Quote& q = snapshot_->quotes[quotes(right)[i]];
  return math::implied_delta(right, (q.bid + q.ask) / 2, terms, q.strike);
}

std::span<const std::uint32_t> ExpiryQuotes::quotes(types::OptionType right) const {
  list();
  return by_right_[static_cast<std::size_t>(right)];
}

ExpiryQuotes::Strikes ExpiryQuotes::strikes(types::OptionType right) const {
  list();
  return strikes_[static_cast<std::size_t>(right)];
}

void ExpiryQuotes::list() const {
  listed_.call([&] {
    const std::vector<market::Quote>& quotes = snapshot_->quotes;
    std::size_t counts[2] = {0, 0};
    for (const auto& [begin, end] : runs_) {
      for (std::uint32_t i = begin; i < end; ++i) {
        counts[static_cast<std::size_t>(quotes[i].right)] += 1;
      }
    }
    std::uint32_t* out[2];
    for (std::size_t r = 0; r < 2; ++r) {
      by_right_[r].resize(counts[r]);
      out[r] = by_right_[r].data();
      strikes_[r] = {std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), true};
    }
    for (const auto& [begin, end] : runs_) {
      for (std::uint32_t i = begin; i < end; ++i) {
        const auto r = static_cast<std::size_t>(quotes[i].right);
        *out[r]++ = i;
        Strikes& range = strikes_[r];
        const double strike = quotes[i].strike;
        range.lowest = strike < range.lowest ? strike : range.lowest;
        range.highest = strike > range.highest ? strike : range.highest;
        range.finite = range.finite && std::isfinite(strike);
      }
    }
  });
}

std::span<const std::optional<double>> ExpiryQuotes::deltas(types::OptionType right) const {
  const auto r = static_cast<std::size_t>(right);
  const std::size_t n = quotes(right).size();
  deltas_sized_[r].call([&] { deltas_[r].resize(n); });
  deltas_filled_[r].call(
      n, [&, expiry = terms()](std::size_t i) { deltas_[r][i] = delta_of(right, i, expiry); });
  return deltas_[r];
}

bool ExpiryQuotes::any_delta(types::OptionType right) const {
  const auto r = static_cast<std::size_t>(right);
  any_once_[r].call([&] {
    const math::ExpiryTerms expiry = terms();
    const std::size_t n = quotes(right).size();
    // From the middle of the list on, then from its start: any order answers the same, and
    // a producer listing strikes in order puts quotes near the money there, whose search
    // ends after a few steps.
    for (std::size_t k = 0; k < n && !any_[r]; ++k) {
      any_[r] = delta_of(right, (n / 2 + k) % n, expiry).has_value();
    }
  });
  return any_[r];
}

SnapshotIndex::SnapshotIndex(const market::Snapshot& snapshot) {
  assert(snapshot.quotes.size() <= UINT32_MAX);
  // One pass: the runs of consecutive quotes of one expiry, and the expiries in the order
  // of their first quote. A run's expiry is looked up among the expiries met so far, by a
  // map once there are many of them.
  struct Run {
    std::uint32_t group, begin, end;
  };
  std::vector<Run> runs;
  std::vector<market::DayNumber> order;
  std::unordered_map<market::DayNumber, std::uint32_t> group_of;
  const auto group = [&](market::DayNumber expiry) {
    if (group_of.empty()) {
      for (std::uint32_t g = 0; g < order.size(); ++g) {
        if (order[g] == expiry) return g;
      }
      if (order.size() < kListedExpiries) {
        order.push_back(expiry);
        return static_cast<std::uint32_t>(order.size() - 1);
      }
      for (std::uint32_t g = 0; g < order.size(); ++g) group_of.emplace(order[g], g);
    }
    auto [it, inserted] = group_of.try_emplace(expiry, static_cast<std::uint32_t>(order.size()));
    if (inserted) order.push_back(expiry);
    return it->second;
  };
  const std::vector<market::Quote>& quotes = snapshot.quotes;
  for (std::uint32_t i = 0; i < quotes.size();) {
    const market::DayNumber expiry = quotes[i].expiry;
    std::uint32_t end = i + 1;
    while (end < quotes.size() && quotes[end].expiry == expiry) ++end;
    runs.push_back({group(expiry), i, end});
    i = end;
  }

  count_ = order.size();
  groups_ = std::make_unique<ExpiryQuotes[]>(count_);
  // The runs by expiry, keeping their order within each: counted, then placed.
  std::vector<std::uint32_t> first(count_ + 1);
  for (const Run& run : runs) ++first[run.group + 1];
  for (std::size_t g = 0; g < count_; ++g) first[g + 1] += first[g];
  runs_.resize(runs.size());
  std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
  for (const Run& run : runs) runs_[next[run.group]++] = {run.begin, run.end};
  for (std::size_t g = 0; g < count_; ++g) {
    ExpiryQuotes& e = groups_[g];
    e.snapshot_ = &snapshot;
    e.expiry_ = order[g];
    e.years_ = market::years_to_expiry(snapshot.time.date, snapshot.time.minute_et, order[g]);
    e.runs_ = std::span(runs_).subspan(first[g], first[g + 1] - first[g]);
  }
}

ChainIndex::ChainIndex(std::span<const market::Snapshot> snapshots, Use use)
    : snapshots_(snapshots) {
  if (use == Use::Shared) slots_ = std::make_unique<Slot[]>(snapshots.size());
}

ChainIndex::~ChainIndex() = default;

const SnapshotIndex& ChainIndex::at(std::size_t i) const {
  assert(i < snapshots_.size());
  if (!slots_) {
    if (!latest_index_ || latest_ != i) {
      latest_index_.reset();  // the old one's memory serves the new one
      latest_index_ = std::make_unique<SnapshotIndex>(snapshots_[i]);
      latest_ = i;
    }
    return *latest_index_;
  }
  Slot& slot = slots_[i];
  slot.once.call([&] { slot.index = std::make_unique<SnapshotIndex>(snapshots_[i]); });
  return *slot.index;
}

}  // namespace engine::sim
