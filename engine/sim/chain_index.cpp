#include "engine/sim/chain_index.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <thread>
#include <unordered_map>

#include "engine/market/calendar.h"
#include "engine/math/implied_vol.h"
#include "engine/sim/spin.h"

namespace engine::sim {
namespace {

// Expiries a snapshot lists that are found by a look through those met so far; a map
// serves a snapshot with more (a wide surface listed expiry by expiry needs neither).
constexpr std::size_t kListedExpiries = 16;

// The states of one stored delta.
enum : std::uint8_t { kEmpty, kStoring, kStored };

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
    const market::Snapshot& s = *snapshot_;
    const std::vector<market::Quote>& quotes = s.quotes;
    // Counted and placed with everything in registers: a count or a range kept in memory
    // and bumped at every quote makes each quote wait for the one before.
    std::size_t total = 0;
    std::size_t calls = 0;
    for (const auto& [begin, end] : runs_) {
      total += end - begin;
      for (std::uint32_t i = begin; i < end; ++i) {
        calls += quotes[i].right == types::OptionType::Call ? 1 : 0;
      }
    }
    constexpr auto kCall = static_cast<std::size_t>(types::OptionType::Call);
    constexpr auto kPut = static_cast<std::size_t>(types::OptionType::Put);
    by_right_[kCall].resize(calls);
    by_right_[kPut].resize(total - calls);
    struct Lister {
      std::uint32_t* out;
      Strikes range{std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity(), true, true};
      void add(std::uint32_t at, double strike) {
        *out++ = at;
        // Above the highest so far: above the one before it, since that was the highest.
        range.ascending = range.ascending && strike > range.highest;
        range.lowest = strike < range.lowest ? strike : range.lowest;
        range.highest = strike > range.highest ? strike : range.highest;
        range.finite = range.finite && std::isfinite(strike);
      }
    };
    Lister call{by_right_[kCall].data()};
    Lister put{by_right_[kPut].data()};
    for (const auto& [begin, end] : runs_) {
      for (std::uint32_t i = begin; i < end; ++i) {
        const market::Quote& q = quotes[i];
        if (q.right == types::OptionType::Call) {
          call.add(i, q.strike);
        } else {
          put.add(i, q.strike);
        }
      }
    }
    strikes_[kCall] = call.range;
    strikes_[kPut] = put.range;
  });
}

void ExpiryQuotes::size_deltas(std::size_t r) const {
  deltas_sized_[r].call([&] {
    const std::size_t n = by_right_[r].size();
    deltas_[r].resize(n);
    delta_state_[r] = std::make_unique<std::atomic<std::uint8_t>[]>(n);
  });
}

std::optional<double> ExpiryQuotes::settle(types::OptionType right, std::size_t i, bool wait,
                                           const math::ExpiryTerms& terms) const {
  const auto r = static_cast<std::size_t>(right);
  std::atomic<std::uint8_t>& state = delta_state_[r][i];
  if (state.load(std::memory_order_acquire) == kStored) return deltas_[r][i];
  // Every thread that finds it missing may solve it: the value is a function of the quote
  // and its snapshot alone, so all answer the same bits. One of them stores it.
  const std::optional<double> value = delta_of(right, i, terms);
  std::uint8_t expected = kEmpty;
  if (state.compare_exchange_strong(expected, kStoring, std::memory_order_acquire)) {
    deltas_[r][i] = value;
    state.store(kStored, std::memory_order_release);
  } else if (wait) {
    // The one storing it has solved it already: only its store is left.
    while (!spin_until([&] { return state.load(std::memory_order_acquire) == kStored; })) {
      std::this_thread::yield();
    }
  }
  return value;
}

std::optional<double> ExpiryQuotes::delta(types::OptionType right, std::size_t i) const {
  const auto r = static_cast<std::size_t>(right);
  // Listed first: the deltas are sized by the list.
  [[maybe_unused]] const std::size_t n = quotes(right).size();
  assert(i < n);
  size_deltas(r);
  return settle(right, i, false, terms());
}

std::span<const std::optional<double>> ExpiryQuotes::deltas(types::OptionType right) const {
  const auto r = static_cast<std::size_t>(right);
  const std::size_t n = quotes(right).size();
  size_deltas(r);
  deltas_filled_[r].call(n,
                         [&, expiry = terms()](std::size_t i) { settle(right, i, true, expiry); });
  return deltas_[r];
}

bool ExpiryQuotes::any_delta(types::OptionType right) const {
  const auto r = static_cast<std::size_t>(right);
  any_once_[r].call([&] {
    const std::size_t n = quotes(right).size();
    // From the middle of the list on, then from its start: any order answers the same, and
    // a producer listing strikes in order puts quotes near the money there, whose search
    // ends after a few steps.
    // Not stored: storing sizes every delta of the right, which a run that is refused at
    // every bar would pay for at every bar.
    const math::ExpiryTerms expiry = terms();
    for (std::size_t k = 0; k < n && !any_[r]; ++k) {
      any_[r] = delta_of(right, (n / 2 + k) % n, expiry).has_value();
    }
  });
  return any_[r];
}

ExpiryQuotes::~ExpiryQuotes() { delete kept_.load(std::memory_order_acquire); }

ExpiryQuotes::KeptSlots& ExpiryQuotes::kept_slots() const {
  KeptSlots* slots = kept_.load(std::memory_order_acquire);
  if (slots) return *slots;
  // The first to publish its slots wins; the others drop theirs.
  auto made = std::make_unique<KeptSlots>();
  if (kept_.compare_exchange_strong(slots, made.get(), std::memory_order_acq_rel)) {
    return *made.release();
  }
  return *slots;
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
  days_ = std::move(order);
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

const SnapshotIndex* ChainIndex::build_ahead(std::size_t i) const {
  assert(i < snapshots_.size());
  if (!slots_) return nullptr;
  Slot& slot = slots_[i];
  const SnapshotIndex* built = nullptr;
  slot.once.try_call([&] {
    slot.index = std::make_unique<SnapshotIndex>(snapshots_[i]);
    built = slot.index.get();
  });
  return built;
}

}  // namespace engine::sim
