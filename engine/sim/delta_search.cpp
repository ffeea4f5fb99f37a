#include "engine/sim/delta_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "engine/market/snapshot.h"
#include "engine/sim/nearest.h"

namespace engine::sim {
namespace {

using types::OptionType;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// How many searches two runs that failed together stay apart before they may be joined
// again: long enough that a pair which cannot be set aside together costs little, short
// enough that runs rejoin once the chosen strike has moved on.
constexpr std::uint64_t kApart = 16;

}  // namespace

// One search over the runs. Why its answer is the plain way's: let c be a contender that the
// solver surely answers, with distance at most `best` (the least such bound met). A run is
// set aside only when its distance bound exceeds the `best` of that moment, which is never
// below the final one, so every candidate set aside lies strictly farther than c: none of them
// is nearest, nor ties with the nearest. The nearest candidates are then all among the
// contenders whose bound reaches down to `best`; when that is c alone, c is the choice; else
// all of them are solved and offered in quote order to the same rule as the plain way
// (nearest.h), which keeps the first of the nearest, as offering every candidate would. When
// no contender is surely answered, `best` stays infinite, nothing is set aside but runs
// without a quote that could be answered, and every candidate is solved.
class DeltaSearch::Pass {
 public:
  Pass(DeltaSearch& search, OptionType right, double target, const DeltaBounds& bounds,
       const DeltaBounds::Quotes& quotes)
      : s_(search), right_(right), target_(target), bounds_(bounds), quotes_(quotes) {}

  // Evaluates `run` (splitting it while it cannot be set aside) and appends what it became,
  // in the order met, to `out`: runs set aside, and single strikes made contenders.
  void settle(Run run, bool left, std::vector<Run>& out) {
    const std::size_t size = run.last - run.first + 1;
    // Deltas of a put fall, and of a call rise, towards lower strikes.
    const bool below = (right_ == OptionType::Put) == left;
    const DeltaBounds::Distance d =
        bounds_.run(right_, quotes_.part(run.first, size), target_, best_, below, run.guesses);
    run.low = d.low;
    run.side = d.side;
    if (size == 1) {
      if (d.low < kInfinity) s_.contenders_.push_back({run.first, d});
      if (d.answered) best_ = std::min(best_, d.high);
      out.push_back(run);
      return;
    }
    if (d.low > best_ || d.low == kInfinity) {
      out.push_back(run);
      return;
    }
    // Where the bounds point, else where two runs were joined (and they stay apart from then
    // on), else next to the chosen strike when the run reaches it, else in the middle.
    std::uint32_t end;  // the last position of the lower part
    std::uint64_t apart = run.apart_until;
    const std::uint32_t near = left ? run.last : run.first;
    const std::uint32_t from = near > s_.chosen_ ? near - static_cast<std::uint32_t>(s_.chosen_)
                                                 : static_cast<std::uint32_t>(s_.chosen_) - near;
    if (d.split > 0) {
      end = run.first + static_cast<std::uint32_t>(d.split) - 1;
    } else if (run.seam) {
      end = *run.seam;
      apart = s_.searches_ + kApart;
    } else if (from <= 2) {
      end = left ? run.last - 1 : run.first;
    } else {
      end = run.first + static_cast<std::uint32_t>((size - 1) / 2);
    }
    Run lower, upper;
    lower.first = run.first;
    lower.last = end;
    upper.first = end + 1;
    upper.last = run.last;
    lower.apart_until = upper.apart_until = apart;
    // The new ends start from the volatilities found at the old ones.
    lower.guesses = upper.guesses = run.guesses;
    // The part nearer the chosen strike first: it is the likelier to hold a contender.
    if (left) {
      settle(upper, left, out);
      settle(lower, left, out);
    } else {
      settle(lower, left, out);
      settle(upper, left, out);
    }
  }

  double best() const { return best_; }

 private:
  DeltaSearch& s_;
  const OptionType right_;
  const double target_;
  const DeltaBounds& bounds_;
  const DeltaBounds::Quotes& quotes_;
  double best_ = kInfinity;
};

DeltaSearch::Run DeltaSearch::at(std::size_t first, std::size_t last) {
  Run r;
  r.first = static_cast<std::uint32_t>(first);
  r.last = static_cast<std::uint32_t>(last);
  return r;
}

DeltaSearch::Choice DeltaSearch::nearest(OptionType right, double target,
                                         const ExpiryQuotes& group) {
  const double t = std::fabs(target);
  const std::span<const std::uint32_t> quotes = group.quotes(right);
  const std::size_t n = quotes.size();
  if (n == 0) return {true, std::nullopt};
  const ExpiryQuotes::Strikes range = group.strikes(right);
  const std::optional<DeltaBounds> bounds = DeltaBounds::of(group.terms());
  if (!std::isfinite(t) || !range.finite || !range.ascending || !(range.lowest > 0) || !bounds ||
      n > std::numeric_limits<std::uint32_t>::max()) {
    return {false, std::nullopt};
  }
  const DeltaBounds::Quotes view{quotes, group.snapshot().quotes.data()};
  carry(right, t, group, *bounds, view);
  ++searches_;
  // The last choice stands alone, to be evaluated first.
  std::size_t g = 0;
  while (runs_[g].last < chosen_) ++g;
  if (runs_[g].first != runs_[g].last) {
    const Run whole = runs_[g];
    std::vector<Run>& pieces = own_;
    pieces.clear();
    if (whole.first < chosen_) {
      Run lower = at(whole.first, chosen_ - 1);
      lower.guesses.up[0] = whole.guesses.up[0];
      lower.guesses.down[0] = whole.guesses.down[0];
      pieces.push_back(lower);
    }
    pieces.push_back(at(chosen_, chosen_));
    if (chosen_ < whole.last) {
      Run upper = at(chosen_ + 1, whole.last);
      upper.guesses.up[1] = whole.guesses.up[1];
      upper.guesses.down[1] = whole.guesses.down[1];
      pieces.push_back(upper);
    }
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(g));
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(g), pieces.begin(), pieces.end());
    if (whole.first < chosen_) ++g;
  }

  Pass pass(*this, right, t, *bounds, view);
  contenders_.clear();
  left_.clear();
  right_side_.clear();
  own_.clear();
  pass.settle(runs_[g], false, own_);
  // Outwards from it, the two sides in turn.
  for (std::size_t k = 1; k <= g || g + k < runs_.size(); ++k) {
    if (g + k < runs_.size()) pass.settle(runs_[g + k], false, right_side_);
    if (k <= g) pass.settle(runs_[g - k], true, left_);
  }
  runs_.clear();
  runs_.insert(runs_.end(), left_.rbegin(), left_.rend());
  runs_.insert(runs_.end(), own_.begin(), own_.end());
  runs_.insert(runs_.end(), right_side_.begin(), right_side_.end());

  // The candidates the bounds cannot set aside.
  const double best = pass.best();
  std::erase_if(contenders_, [&](const Contender& c) { return c.distance.low > best; });
  std::optional<std::size_t> choice;
  if (contenders_.size() == 1 && contenders_.front().distance.answered) {
    choice = contenders_.front().position;
  } else {
    std::sort(contenders_.begin(), contenders_.end(),
              [](const Contender& a, const Contender& b) { return a.position < b.position; });
    Nearest<std::size_t> nearest;
    for (const Contender& c : contenders_) {
      if (const std::optional<double> delta = group.delta(right, c.position)) {
        nearest.offer(c.position, std::fabs(std::fabs(*delta) - t));
      }
    }
    choice = nearest.best();
  }
  if (choice) chosen_ = *choice;

  // Join neighbours that were both set aside, for the next bar.
  const auto aside = [&](const Run& r) { return r.first != r.last || !(r.low <= best); };
  std::size_t kept = 0;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    Run r = runs_[i];
    if (i + 1 < runs_.size() && aside(r) && aside(runs_[i + 1]) && r.apart_until <= searches_ &&
        runs_[i + 1].apart_until <= searches_ && r.side != 0 && r.side == runs_[i + 1].side &&
        r.first != chosen_ && runs_[i + 1].first != chosen_) {
      const Run& next = runs_[i + 1];
      r.seam = r.last;
      r.last = next.last;
      r.guesses.up[1] = next.guesses.up[1];
      r.guesses.down[1] = next.guesses.down[1];
      ++i;
    }
    runs_[kept++] = r;
  }
  runs_.resize(kept);
  return {true, choice};
}

void DeltaSearch::carry(OptionType right, double target, const ExpiryQuotes& group,
                        const DeltaBounds& bounds, const DeltaBounds::Quotes& quotes) {
  const std::size_t n = quotes.size();
  // The runs of the last search, or a start: the strike guessed, the rest on either side.
  if (runs_.empty() || expiry_ != group.expiry() || right_ != right || count_ != n) {
    chosen_ = guess(right, target, bounds, quotes);
    runs_.clear();
    if (chosen_ > 0) runs_.push_back(at(0, chosen_ - 1));
    runs_.push_back(at(chosen_, chosen_));
    if (chosen_ + 1 < n) runs_.push_back(at(chosen_ + 1, n - 1));
    reference_ = beyond_ = {};
    gap_ = 1;
  }
  expiry_ = group.expiry();
  right_ = right;
  count_ = n;
}

// Why the choice lies in the bracket: the reference quote r is surely answered, with a
// distance of at most D (its bound), so the nearest candidate's distance is a number of at
// most D; every candidate of the run set aside lies farther than its bound's low end > D,
// so none of them is the nearest or ties with it. r itself is in the bracket, and surely
// has an implied volatility.
std::optional<DeltaSearch::Bracket> DeltaSearch::bracket(OptionType right, double target,
                                                         const ExpiryQuotes& group) {
  const double t = std::fabs(target);
  const std::span<const std::uint32_t> quotes = group.quotes(right);
  const std::size_t n = quotes.size();
  if (n == 0) return std::nullopt;
  const ExpiryQuotes::Strikes range = group.strikes(right);
  const std::optional<DeltaBounds> bounds = DeltaBounds::of(group.terms());
  if (!std::isfinite(t) || !range.finite || !range.ascending || !(range.lowest > 0) || !bounds ||
      n > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  const DeltaBounds::Quotes view{quotes, group.snapshot().quotes.data()};
  carry(right, t, group, *bounds, view);
  // The last choice is the reference; the run set aside starts gap_ positions beyond it
  // (one more while the bounds cannot tell it apart, up to kWidest), out of the money.
  constexpr std::size_t kWidest = 4;
  const std::size_t r = chosen_;
  const DeltaBounds::Distance d =
      bounds->run(right, view.part(r, 1), t, kInfinity, false, reference_, false);
  if (!d.answered || !(d.high < kInfinity)) return std::nullopt;
  const bool put = right == OptionType::Put;
  for (std::size_t gap = gap_; gap <= kWidest; ++gap) {
    // The run set aside: [0, r - gap - 1] for a put, [r + gap + 1, n - 1] for a call.
    if (put ? r < gap + 1 : r + gap + 1 >= n) {
      gap_ = gap;
      return Bracket{0, n - 1, view.strike(put ? 0 : n - 1)};
    }
    const std::size_t first = put ? 0 : r + gap + 1;
    const std::size_t last = put ? r - gap - 1 : n - 1;
    // Out of the money beyond the reference: |delta| below the target there.
    const DeltaBounds::Distance beyond =
        bounds->run(right, view.part(first, last - first + 1), t, d.high, true, beyond_);
    if (beyond.low > d.high) {
      // Next time, try one position nearer first.
      gap_ = gap > 1 ? gap - 1 : 1;
      return put ? Bracket{last + 1, n - 1, view.strike(last + 1)}
                 : Bracket{0, first - 1, view.strike(first - 1)};
    }
  }
  gap_ = kWidest;
  return std::nullopt;
}

// The strike whose |delta| at one volatility, implied at the strike nearest the forward, is
// nearest the target: where a search without a last choice starts.
std::size_t DeltaSearch::guess(OptionType right, double target, const DeltaBounds& bounds,
                               const DeltaBounds::Quotes& quotes) {
  const std::size_t n = quotes.size();
  // The first position past the target along the strikes, by `past`.
  const auto first_past = [&](auto past) {
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (past(mid)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  };
  const double forward = bounds.forward();
  const std::size_t at =
      std::min(first_past([&](std::size_t i) { return quotes.strike(i) >= forward; }), n - 1);
  const double sigma = bounds.volatility_near(right, quotes.strike(at), quotes.mid(at));
  // |delta| at one volatility falls with the strike for a call and rises for a put.
  const auto magnitude = [&](std::size_t i) {
    return bounds.delta_at(right, quotes.strike(i), sigma);
  };
  const std::size_t lo = first_past([&](std::size_t i) {
    return right == OptionType::Call ? magnitude(i) <= target : magnitude(i) >= target;
  });
  if (lo == n) return n - 1;
  if (lo == 0) return 0;
  return std::fabs(magnitude(lo - 1) - target) < std::fabs(magnitude(lo) - target) ? lo - 1 : lo;
}

}  // namespace engine::sim
