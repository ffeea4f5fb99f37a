/*
 * Exports a backtest or sweep result as CSV. The whole text is built with the csv_text functions,
 * and then save_csv_via_dialog writes it through the context's save dialog. Its save error is
 * wrapped into the application error, and the written path, or an empty optional on dismissal, is
 * passed on unchanged.
 */
#include "app/export/export_csv.h"

#include "app/export/save_csv.h"

namespace quandrel_lib {
namespace {

std::expected<std::optional<std::string>, AppError> save(const commands::Context& context,
                                                         std::string_view name,
                                                         const std::string& text) {
  auto saved = save_csv_via_dialog(context.save_dialog, name, text);
  // The dialog or disk failure becomes an AppError built from the Save error, which keeps its kind
  // "save" and its text.
  if (!saved) return std::unexpected(AppError(std::move(saved.error())));
  return std::move(*saved);
}

}  // namespace

std::expected<std::optional<std::string>, AppError> export_backtest_csv(
    const commands::Context& context, BacktestCsv kind, engine::sim::BacktestResult result) {
  // The text is formatted in full before the dialog opens.
  return save(context, proposed_name(kind), backtest_csv(kind, result));
}

std::expected<std::optional<std::string>, AppError> export_sweep_csv(
    const commands::Context& context, engine::sweep::SweepResult result) {
  return save(context, kSweepCsvName, sweep_csv(result));
}

}  // namespace quandrel_lib
