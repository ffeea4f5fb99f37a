#include "engine/export_/stats_values.h"

#include "engine/export_/fixed.h"

namespace engine::export_ {
namespace {

// The longest text of the fifteen cells joined by commas.
constexpr std::size_t kMaxJoinedLength = 15 * kMaxFixedLength + 14;

// Hands the fifteen cells to `cell` in order, each as a function that writes its text at a
// pointer and answers the end: the one place that says which member each cell shows and
// in which form.
template <class Cell>
void each_cell(const sim::BacktestStats& s, Cell&& cell) {
  const auto count = [&](std::uint64_t v) { cell([v](char* out) { return write_count(v, out); }); };
  const auto fixed = [&](double v, int decimals) {
    cell([v, decimals](char* out) { return write_fixed(v, decimals, out); });
  };
  count(s.trades);
  count(s.wins);
  count(s.losses);
  fixed(s.win_rate, 4);
  fixed(s.total_pnl, 2);
  fixed(s.final_equity, 2);
  fixed(s.avg_win, 2);
  fixed(s.avg_loss, 2);
  if (s.profit_factor) {
    fixed(*s.profit_factor, 4);
  } else {
    cell([](char* out) { return out; });
  }
  fixed(s.max_drawdown, 2);
  fixed(s.max_drawdown_pct, 4);
  fixed(s.cagr, 4);
  fixed(s.max_margin_used, 2);
  fixed(s.max_margin_pct, 4);
  count(s.skipped_entries);
}

}  // namespace

std::array<std::string, 15> stats_values(const sim::BacktestStats& stats) {
  std::array<std::string, 15> cells;
  std::size_t i = 0;
  char buffer[kMaxFixedLength];
  each_cell(stats, [&](auto&& write) { cells[i++].assign(buffer, write(buffer)); });
  return cells;
}

void append_stats_values(const sim::BacktestStats& stats, std::string& out) {
  const std::size_t start = out.size();
  // Written in place: room for the longest text, then cut to what was written.
  out.resize_and_overwrite(start + kMaxJoinedLength, [&](char* data, std::size_t) {
    char* p = data + start;
    bool first = true;
    each_cell(stats, [&](auto&& write) {
      if (!first) *p++ = ',';
      first = false;
      p = write(p);
    });
    return static_cast<std::size_t>(p - data);
  });
}

}  // namespace engine::export_
