#include "engine/sim/backtest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/sim/entry_refusal.h"
#include "engine/sim/parse_minute.h"
#include "engine/sim/position.h"
#include "engine/sim/stats.h"

namespace engine::sim {
namespace {

using market::DayNumber;
using market::MinuteOfDay;
using market::Snapshot;
using market::Timestamp;
using types::StrategySpec;

struct Times {
  MinuteOfDay entry = 0;
  std::optional<MinuteOfDay> exit;
};

std::expected<Times, BacktestError> check(const StrategySpec& strategy, std::size_t snapshots) {
  if (strategy.legs.empty()) return std::unexpected(NoLegs{});
  const auto* contracts = std::get_if<types::sizing::Contracts>(&strategy.sizing);
  const auto* percent = std::get_if<types::sizing::PercentOfCapital>(&strategy.sizing);
  if (contracts ? contracts->count == 0 : !(percent->percent > 0)) {
    return std::unexpected(ZeroSize{});
  }
  if (strategy.entry.max_concurrent == 0) {
    return std::unexpected(ZeroMaxConcurrent{});
  }
  Times times;
  auto entry = parse_minute(strategy.entry.time_et);
  if (!entry) return std::unexpected(std::move(entry.error()));
  times.entry = *entry;
  if (strategy.exit.time_et) {
    auto exit = parse_minute(*strategy.exit.time_et);
    if (!exit) return std::unexpected(std::move(exit.error()));
    times.exit = *exit;
  }
  if (snapshots == 0) return std::unexpected(NoData{});
  return times;
}

DayNumber earliest_expiry(const OpenPosition& position) {
  DayNumber earliest = std::numeric_limits<DayNumber>::max();
  for (const FilledLeg& leg : position.legs) earliest = std::min(earliest, leg.expiry);
  return earliest;
}

// How many bars ahead the quotes of the open legs are asked for (position.h).
constexpr std::size_t kPrefetchBars = 8;

// How many bars ahead a run refused bar after bar builds a bar's index (ChainIndex::
// build_ahead): far enough to be done before the other runs arrive there, since building a
// bar and taking the first attempt there costs as much as several bars found built.
constexpr std::size_t kBuildAheadBars = 8;

// The outcome of one bar's entry attempt, for counting refused runs.
enum class Attempt { Ended, Refused };

class Run {
 public:
  Run(const StrategySpec& strategy, const BacktestConfig& config, const ChainIndex& chain,
      RunOptions options, Times times, BacktestResult* record)
      : strategy_(strategy),
        config_(config),
        chain_(chain),
        options_(options),
        snapshots_(chain.snapshots()),
        times_(times),
        record_(record),
        cash_(config.starting_capital),
        stats_(config.starting_capital),
        searches_(strategy.legs.size()) {
    if (record_) record_->equity_curve.reserve(snapshots_.size());
  }

  BacktestStats go() {
    bool refused_before = false;
    for (std::size_t i = 0; i < snapshots_.size(); ++i) {
      const Snapshot& snapshot = snapshots_[i];
      if (i > 0 && snapshots_[i - 1].time.date != snapshot.time.date) {
        previous_day_spot_ = snapshots_[i - 1].spot;
      }
      const bool has_next = i + 1 < snapshots_.size();
      const DayNumber next_date = has_next ? snapshots_[i + 1].time.date : snapshot.time.date;
      closed_by_rule_ = false;
      mark_positions(snapshot, has_next, next_date);
      const bool refused = attempt_entry(i, has_next, next_date) == Attempt::Refused;
      if (refused && !refused_before) ++skipped_entries_;
      refused_before = refused;
      // The last point is the final cash, known only after the end-of-data closes.
      if (!has_next) continue;
      add_equity(snapshot.time, equity());
      // A few bars ahead, so that the loads of several bars are in flight at once.
      if (i + kPrefetchBars < snapshots_.size()) {
        for (const OpenPosition& position : open_) {
          prefetch_quotes(position.quote_index, snapshots_[i + kPrefetchBars]);
        }
      }
    }
    close_at_end();
    add_equity(snapshots_.back().time, cash_);
    return stats_.finish(max_margin_, skipped_entries_);
  }

 private:
  double previous_day_spot(const Snapshot& snapshot) const {
    return previous_day_spot_.value_or(snapshot.spot);
  }

  void mark_positions(const Snapshot& snapshot, bool has_next, DayNumber next_date) {
    const DayNumber today = snapshot.time.date;
    const double previous_spot = previous_day_spot(snapshot);
    for (std::size_t p = 0; p < open_.size();) {
      OpenPosition& position = open_[p];
      bool expired = false;
      for (const FilledLeg& leg : position.legs) {
        expired = expired ||
                  !leg_alive(leg.expiry, config_.settlement, snapshot.time, has_next, next_date);
      }
      std::optional<std::uint64_t> contracts =
          mark(position, snapshot, has_next, next_date, previous_spot);
      if (!contracts) {
        if (!expired) {
          ++p;
          continue;
        }
        contracts = intrinsic_marks(position, [&](const FilledLeg& leg) {
          return leg.expiry < today ? previous_spot : snapshot.spot;
        });
      }
      const double value = position_value(position.legs, marks_, config_.contract_multiplier);
      std::optional<Closing> closing =
          expired ? at_bar(value, ExitReason::Expiry) : exit_rules(position, snapshot, value);
      if (!closing) {
        if (!position.last_mark) position.last_mark.emplace();
        position.last_mark->prices.assign(marks_.begin(), marks_.end());
        position.last_mark->time = snapshot.time;
        position.last_mark->value = value;
        ++p;
        continue;
      }
      close(p, snapshot.time, std::move(*closing), *contracts);
    }
  }

  // The position's marks at `snapshot` in marks_, and the contracts that closing it would
  // trade; nothing when a live leg has no quote.
  std::optional<std::uint64_t> mark(OpenPosition& position, const Snapshot& snapshot, bool has_next,
                                    DayNumber next_date, double previous_spot) {
    return closing_prices(position.legs, position.quote_index, config_.settlement, config_.slippage,
                          previous_spot, snapshot, has_next, next_date, marks_);
  }

  // Every leg at its intrinsic value against spot_of(leg), in marks_; nothing to trade.
  template <class SpotOf>
  std::uint64_t intrinsic_marks(const OpenPosition& position, SpotOf spot_of) {
    marks_.resize(position.legs.size());
    for (std::size_t l = 0; l < position.legs.size(); ++l) {
      const FilledLeg& leg = position.legs[l];
      marks_[l] = intrinsic(leg.right, spot_of(leg), leg.strike);
    }
    return 0;
  }

  // Whether the nearest expiry among the legs is at most the exit rule's days away.
  bool exit_dte_reached(const OpenPosition& position, DayNumber today) const {
    return dte_exit_due(strategy_.exit.at_dte, earliest_expiry(position), today);
  }

  // The closing by the first exit rule after expiry that applies at this bar, or nothing.
  // `marks_` holds the position's marks at this bar and `value` their value.
  std::optional<Closing> exit_rules(const OpenPosition& position, const Snapshot& snapshot,
                                    double value) const {
    const types::ExitSpec& rules = strategy_.exit;
    const double ev = position.entry_value;
    if (ev != 0 && !std::isnan(ev)) {
      const double size = std::fabs(ev);
      if (rules.stop_loss_pct) {
        const double threshold = ev - size * *rules.stop_loss_pct / 100;
        if (value <= threshold) {
          return crossing(position, snapshot, value, ExitReason::StopLoss,
                          [threshold](double v) { return v <= threshold; });
        }
      }
      if (rules.profit_target_pct) {
        const double threshold = ev + size * *rules.profit_target_pct / 100;
        if (value >= threshold) {
          return crossing(position, snapshot, value, ExitReason::ProfitTarget,
                          [threshold](double v) { return v >= threshold; });
        }
      }
    }
    const DayNumber today = snapshot.time.date;
    if (exit_dte_reached(position, today)) return at_bar(value, ExitReason::Dte);
    if (rules.max_days_in_trade && static_cast<std::int64_t>(today) - position.entry_time.date >=
                                       static_cast<std::int64_t>(*rules.max_days_in_trade)) {
      return at_bar(value, ExitReason::MaxDays);
    }
    if (times_.exit && snapshot.time.minute_et >= *times_.exit) {
      return at_bar(value, ExitReason::TimeOfDay);
    }
    return std::nullopt;
  }

  // A stop-loss or profit-target exit. When the position was last marked earlier today,
  // its value is taken to move in a straight line from that mark to `value`, second by
  // second, and the exit is placed at the first second whose value `crosses`; otherwise,
  // or when no second crosses, it is at the bar itself.
  template <class Crosses>
  Closing crossing(const OpenPosition& position, const Snapshot& snapshot, double value,
                   ExitReason reason, Crosses crosses) const {
    const std::optional<Mark>& last = position.last_mark;
    const MinuteOfDay minute = snapshot.time.minute_et;
    if (last && last->time.date == snapshot.time.date && minute > last->time.minute_et) {
      const std::uint32_t steps = (minute - last->time.minute_et) * 60u;
      for (std::uint32_t i = 0; i < steps; ++i) {
        const double f = static_cast<double>(i) / steps;
        const double v = last->value + (value - last->value) * f;
        if (!crosses(v)) continue;
        Closing closing;
        closing.exit_prices.resize(marks_.size());
        for (std::size_t l = 0; l < marks_.size(); ++l) {
          closing.exit_prices[l] = last->prices[l] + (marks_[l] - last->prices[l]) * f;
        }
        closing.moment = ExitMoment{
            {snapshot.time.date, static_cast<MinuteOfDay>(last->time.minute_et + i / 60)},
            static_cast<std::uint16_t>(i % 60)};
        closing.exit_value = v;
        closing.reason = reason;
        return closing;
      }
    }
    return at_bar(value, reason);
  }

  Closing at_bar(double value, ExitReason reason) const {
    Closing closing;
    closing.exit_prices.assign(marks_.begin(), marks_.end());
    closing.exit_value = value;
    closing.reason = reason;
    return closing;
  }

  // Closes open position p at `time` (the bar's), paying the commission on `contracts`.
  void close(std::size_t p, Timestamp time, Closing closing, std::uint64_t contracts) {
    closing.exit_commissions = static_cast<double>(contracts) * config_.commission_per_contract;
    OpenPosition& position = open_[p];
    const double commissions = position.entry_commissions + closing.exit_commissions;
    const double pnl = trade_pnl(position.entry_value, closing.exit_value, commissions);
    const ExitReason reason = closing.reason;
    margin_in_use_ -= position.margin;
    cash_ += pnl;
    stats_.add_trade(pnl);
    if (reason == ExitReason::TimeOfDay || reason == ExitReason::Dte ||
        reason == ExitReason::MaxDays) {
      closed_by_rule_ = true;
    }
    if (record_)
      record_->trades.push_back(std::move(position).into_trade(time, std::move(closing)));
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(p));
  }

  // At most one new position at bar i, followed by a bar of `next_date` when `has_next`.
  Attempt attempt_entry(std::size_t i, bool has_next, DayNumber next_date) {
    const Snapshot& snapshot = snapshots_[i];
    const DayNumber today = snapshot.time.date;
    const MinuteOfDay minute = snapshot.time.minute_et;
    const types::EntrySpec& entry = strategy_.entry;
    if (open_.size() >= entry.max_concurrent || minute < times_.entry ||
        (times_.exit && minute >= *times_.exit)) {
      return Attempt::Ended;
    }
    if (std::holds_alternative<types::frequency::Daily>(entry.frequency)) {
      if (last_opening_day_ == today) return Attempt::Ended;
    } else if (const auto* every = std::get_if<types::frequency::EveryNDays>(&entry.frequency)) {
      if (last_opening_day_ && static_cast<std::int64_t>(today) - *last_opening_day_ <
                                   static_cast<std::int64_t>(every->days)) {
        return Attempt::Ended;
      }
    } else if (!open_.empty() || closed_by_rule_) {  // on exit
      return Attempt::Ended;
    }

    const Attempt outcome = enter(i, has_next, next_date);
    last_attempt_refused_ = outcome == Attempt::Refused;
    return outcome;
  }

  // The quotes that the attempt at bar i (whose index is `index`) takes, or how it ends
  // before: Refused when the cash refuses it before a strike is chosen, Ended when a leg finds
  // none. `search`: whether delta legs choose through the run's searches.
  std::expected<std::vector<std::uint32_t>, Attempt> choose(std::size_t i,
                                                            const SnapshotIndex& index,
                                                            bool has_next, DayNumber next_date,
                                                            bool search) {
    const Snapshot& snapshot = snapshots_[i];
    // A refusal that the cash decides whatever the strikes, without choosing them.
    if (options_.refusal_shortcut && refused_for_cash(strategy_, config_, snapshot, index, has_next,
                                                      next_date, cash_, margin_in_use_)) {
      return std::unexpected(Attempt::Refused);
    }
    // A refusal that depends on the strikes, told first from where they surely lie, for
    // less than choosing them.
    if (search && options_.refusal_shortcut &&
        refused_within_brackets(strategy_, config_, snapshot, index, has_next, next_date, cash_,
                                margin_in_use_, searches_)) {
      return std::unexpected(Attempt::Refused);
    }
    std::optional<std::vector<std::uint32_t>> quotes =
        choose_quotes(strategy_, config_.settlement, snapshot, index, has_next, next_date,
                      search ? std::span(searches_) : std::span<DeltaSearch>());
    if (!quotes) return std::unexpected(Attempt::Ended);
    return std::move(*quotes);
  }

  // The entry attempt at bar i, past its gate and frequency.
  Attempt enter(std::size_t i, bool has_next, DayNumber next_date) {
    const Snapshot& snapshot = snapshots_[i];
    const DayNumber today = snapshot.time.date;
    // A run refused at its last attempt will most likely be refused again at this bar, and
    // at the next: the searches pay where attempts follow bar after bar.
    const bool search = options_.delta_search && last_attempt_refused_;
    if (last_attempt_refused_) build_ahead(i, search);
    const std::expected<std::vector<std::uint32_t>, Attempt> quotes =
        choose(i, chain_.at(i), has_next, next_date, search);
    if (!quotes) return quotes.error();
    // The same, with the strikes chosen, before filling the position.
    if (options_.refusal_shortcut &&
        refused_with_quotes(strategy_, config_, snapshot, *quotes, cash_, margin_in_use_)) {
      return Attempt::Refused;
    }
    std::uint32_t contracts = 0;
    if (const auto* fixed = std::get_if<types::sizing::Contracts>(&strategy_.sizing)) {
      contracts = fixed->count;
    } else {
      const std::optional<OpenPosition> trial =
          fill_position(strategy_, config_, snapshot, *quotes, 1);
      if (!trial) return Attempt::Ended;
      if (!(trial->margin > 0)) return Attempt::Refused;
      const double percent = std::get<types::sizing::PercentOfCapital>(strategy_.sizing).percent;
      const double budget = percent * cash_ / 100;
      const double free = cash_ - margin_in_use_;
      const double n = std::floor(std::fmin(budget, free) / trial->margin);
      if (!(n >= 1)) return Attempt::Refused;
      contracts = n >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max()
                                    : static_cast<std::uint32_t>(n);
    }
    std::optional<OpenPosition> position =
        fill_position(strategy_, config_, snapshot, *quotes, contracts);
    if (!position) return Attempt::Ended;
    if (exit_dte_reached(*position, today)) {
      return Attempt::Ended;  // it would close at once: dropped, not refused
    }
    if (position->margin > cash_ - margin_in_use_) return Attempt::Refused;
    margin_in_use_ += position->margin;
    max_margin_ = std::fmax(max_margin_, margin_in_use_);
    last_opening_day_ = today;
    open_.push_back(std::move(*position));
    return Attempt::Ended;
  }

  // Builds the index of the bar kBuildAheadBars after bar i, when that is on the same day,
  // unless another run has (ChainIndex::build_ahead), and takes the steps of an attempt there
  // up to its quotes (`search` as for choose), so that what those steps share with the runs
  // that arrive later (the expiries' lists, whether a leg can take a strike, the searches'
  // answers) is there when they do. Nothing of it changes a result: the shared parts are
  // pure functions of the chain, or answers any of which holds, and the run's own state is
  // left as it was (its searches aside, which change no answer of theirs).
  void build_ahead(std::size_t i, bool search) {
    const std::size_t j = i + kBuildAheadBars;
    if (j >= snapshots_.size() || snapshots_[j].time.date != snapshots_[i].time.date) return;
    const SnapshotIndex* index = chain_.build_ahead(j);
    if (!index) return;
    const bool has_next = j + 1 < snapshots_.size();
    const DayNumber next_date = has_next ? snapshots_[j + 1].time.date : snapshots_[j].time.date;
    (void)choose(j, *index, has_next, next_date, search);
  }

  void close_at_end() {
    const Snapshot& last = snapshots_.back();
    const double previous_spot = previous_day_spot(last);
    while (!open_.empty()) {
      OpenPosition& position = open_.front();
      std::optional<std::uint64_t> contracts =
          mark(position, last, false, last.time.date, previous_spot);
      if (!contracts)
        contracts = intrinsic_marks(position, [&](const FilledLeg&) { return last.spot; });
      const double value = position_value(position.legs, marks_, config_.contract_multiplier);
      close(0, last.time, at_bar(value, ExitReason::EndOfData), *contracts);
    }
  }

  double equity() const {
    double open_value = 0;
    for (const OpenPosition& position : open_) {
      const double value = position.last_mark ? position.last_mark->value : position.entry_value;
      open_value += value - position.entry_value - position.entry_commissions;
    }
    return cash_ + open_value;
  }

  void add_equity(Timestamp time, double equity) {
    stats_.add_equity(time, equity);
    if (record_) record_->equity_curve.push_back({time, equity});
  }

  const StrategySpec& strategy_;
  const BacktestConfig& config_;
  const ChainIndex& chain_;
  const RunOptions options_;
  std::span<const Snapshot> snapshots_;
  const Times times_;
  BacktestResult* const record_;

  double cash_;
  double margin_in_use_ = 0;
  double max_margin_ = 0;
  std::vector<OpenPosition> open_;
  StatsAccumulator stats_;
  std::optional<DayNumber> last_opening_day_;
  std::uint64_t skipped_entries_ = 0;
  bool closed_by_rule_ = false;
  std::optional<double> previous_day_spot_;
  std::vector<double> marks_;  // reused for every position and bar
  bool last_attempt_refused_ = false;
  std::vector<DeltaSearch> searches_;  // one per leg
};

template <class Out>
std::expected<Out, BacktestError> run(const StrategySpec& strategy, const BacktestConfig& config,
                                      const ChainIndex& chain, RunOptions options = {}) {
  const std::expected<Times, BacktestError> times = check(strategy, chain.snapshots().size());
  if (!times) return std::unexpected(times.error());
  if constexpr (std::is_same_v<Out, BacktestResult>) {
    BacktestResult result;
    result.stats = Run(strategy, config, chain, options, *times, &result).go();
    return result;
  } else {
    return Run(strategy, config, chain, options, *times, nullptr).go();
  }
}

}  // namespace

std::expected<BacktestResult, BacktestError> run_backtest(const StrategySpec& strategy,
                                                          const BacktestConfig& config,
                                                          std::span<const Snapshot> snapshots) {
  const ChainIndex chain(snapshots, ChainIndex::Use::OneRun);
  return run<BacktestResult>(strategy, config, chain);
}

std::expected<BacktestResult, BacktestError> run_backtest(const StrategySpec& strategy,
                                                          const BacktestConfig& config,
                                                          const ChainIndex& chain,
                                                          RunOptions options) {
  return run<BacktestResult>(strategy, config, chain, options);
}

std::expected<BacktestStats, BacktestError> run_backtest_stats(const StrategySpec& strategy,
                                                               const BacktestConfig& config,
                                                               const ChainIndex& chain) {
  return run<BacktestStats>(strategy, config, chain);
}

}  // namespace engine::sim
