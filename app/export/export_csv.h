// The bodies of the two export commands: the whole file text is built in memory first
// (csv_text.h), then written where the user chooses (save_csv.h); nothing is formatted
// while the dialog is open.
//
//   export_backtest_csv  the trades, equity or statistics file of a backtest result, with
//                        the proposed name "trades.csv", "equity.csv" or "stats.csv"
//   export_sweep_csv     the table of a sweep result, proposed as "sweep.csv"
// Answer: the path written, or nothing when the dialog was dismissed. Errors: "save".
// The result is the one the interface sent back, formatted as it is: nothing is
// recomputed or checked. No lock, no shared state: any number may run at once, on workers
// of the blocking pool.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/app_error.h"
#include "app/export/csv_text.h"
#include "platform/ipc/save_dialog.h"

namespace quandrel_lib {

std::expected<std::optional<std::string>, AppError> export_backtest_csv(
    platform::ipc::SaveDialog& dialog, BacktestCsv kind, const engine::sim::BacktestResult& result);

std::expected<std::optional<std::string>, AppError> export_sweep_csv(
    platform::ipc::SaveDialog& dialog, const engine::sweep::SweepResult& result);

}  // namespace quandrel_lib
