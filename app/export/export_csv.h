// The export commands, each a task on the pool for blocking work (its worker waits while
// the save dialog is open): the whole file text is built in memory first (csv_text.h),
// then written where the user chooses (save_csv.h); nothing is formatted while the dialog
// is open.
//   export_backtest_csv  `kind`, `result`: the trades, equity or statistics file of a
//                        backtest result, proposed as "trades.csv", "equity.csv" or
//                        "stats.csv"
//   export_sweep_csv     `result`: the table of a sweep result, proposed as "sweep.csv"
// Answer: the path written, or null when the dialog was dismissed. Errors: "save". The
// result is the one the interface sent back, formatted as it is: nothing is recomputed or
// checked. No lock, no shared state: any number may run at once.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/app_error.h"
#include "app/commands/context.h"
#include "app/export/csv_text.h"

namespace quandrel_lib {

std::expected<std::optional<std::string>, AppError> export_backtest_csv(
    const commands::Context& context, BacktestCsv kind, engine::sim::BacktestResult result);

std::expected<std::optional<std::string>, AppError> export_sweep_csv(
    const commands::Context& context, engine::sweep::SweepResult result);

}  // namespace quandrel_lib
