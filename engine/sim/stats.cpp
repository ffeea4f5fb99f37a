/*
 * Turns a run's closed-trade pnls and equity points into its summary. add_trade sums each pnl onto
 * the starting capital and counts wins, losses and gross amounts. add_equity tracks the running
 * peak, the largest drawdown and the first and last dates. finish derives the rates, averages,
 * profit factor, CAGR and margin share, leaving each figure at its default where its denominator
 * is not positive.
 */
#include "engine/sim/stats.h"

#include <cmath>

#include "engine/market/calendar.h"

namespace engine::sim {

// peak_ starts at the starting capital, so a curve that only falls from the start still shows a
// drawdown.
StatsAccumulator::StatsAccumulator(double starting_capital)
    : starting_capital_(starting_capital),
      final_equity_(starting_capital),
      peak_(starting_capital) {}

void StatsAccumulator::add_trade(double pnl) {
  // Summed in closing order from the starting capital, exactly as the run's cash, so the
  // final equity equals the curve's last point.
  final_equity_ += pnl;
  ++trades_;
  // A pnl of exactly 0 counts as a trade but as neither a win nor a loss.
  if (pnl > 0) {
    ++wins_;
    gross_win_ += pnl;
  } else if (pnl < 0) {
    ++losses_;
    gross_loss_ += -pnl;
  }
}

void StatsAccumulator::add_equity(market::Timestamp time, double equity) {
  // first_date_ is set once, at the first point, while last_date_ follows every point.
  if (!first_date_) first_date_ = time.date;
  last_date_ = time.date;
  peak_ = std::fmax(peak_, equity);
  const double drawdown = peak_ - equity;
  max_drawdown_ = std::fmax(max_drawdown_, drawdown);
  // The peak > 0 guard keeps a zero or negative peak out of the division.
  if (peak_ > 0) max_drawdown_pct_ = std::fmax(max_drawdown_pct_, drawdown / peak_ * 100);
}

BacktestStats StatsAccumulator::finish(double max_margin_used,
                                       std::uint64_t skipped_entries) const {
  BacktestStats s;
  const double s0 = starting_capital_;
  s.trades = trades_;
  s.wins = wins_;
  s.losses = losses_;
  s.final_equity = final_equity_;
  s.total_pnl = final_equity_ - s0;
  const std::uint64_t decided = wins_ + losses_;
  // The win rate is over decided trades only: 2 wins and 2 losses among 5 trades give 50.
  if (decided > 0) s.win_rate = static_cast<double>(wins_) / static_cast<double>(decided) * 100;
  if (wins_ > 0) s.avg_win = gross_win_ / static_cast<double>(wins_);
  if (losses_ > 0) s.avg_loss = gross_loss_ / static_cast<double>(losses_);
  if (gross_loss_ > 0) s.profit_factor = gross_win_ / gross_loss_;
  s.max_drawdown = max_drawdown_;
  s.max_drawdown_pct = max_drawdown_pct_;
  if (s0 > 0 && first_date_) {
    const double years = static_cast<double>(static_cast<std::int64_t>(last_date_) -
                                             static_cast<std::int64_t>(*first_date_)) /
                         static_cast<double>(market::kDaysPerYear);
    // A single day gives a span of 0 years, leaving cagr at its default.
    if (years > 0) {
      // Growing 1000 to 1210 over two years gives (1.21^(1/2) - 1) x 100 = 10. A final equity of 0
      // or below gives -100 instead of a root of a non-positive ratio.
      s.cagr = final_equity_ <= 0 ? -100 : (std::pow(final_equity_ / s0, 1 / years) - 1) * 100;
    }
  }
  s.max_margin_used = max_margin_used;
  if (s0 > 0) s.max_margin_pct = max_margin_used / s0 * 100;
  s.skipped_entries = skipped_entries;
  return s;
}

}  // namespace engine::sim
