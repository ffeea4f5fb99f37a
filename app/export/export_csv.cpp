#include "app/export/export_csv.h"

#include "app/export/save_csv.h"

namespace quandrel_lib {
namespace {

std::expected<std::optional<std::string>, AppError> save(platform::ipc::SaveDialog& dialog,
                                                         std::string_view name,
                                                         const std::string& text) {
  auto saved = save_csv_via_dialog(dialog, name, text);
  if (!saved) return std::unexpected(AppError(std::move(saved.error())));
  return std::move(*saved);
}

}  // namespace

std::expected<std::optional<std::string>, AppError> export_backtest_csv(
    platform::ipc::SaveDialog& dialog, BacktestCsv kind,
    const engine::sim::BacktestResult& result) {
  return save(dialog, proposed_name(kind), backtest_csv(kind, result));
}

std::expected<std::optional<std::string>, AppError> export_sweep_csv(
    platform::ipc::SaveDialog& dialog, const engine::sweep::SweepResult& result) {
  return save(dialog, kSweepCsvName, sweep_csv(result));
}

}  // namespace quandrel_lib
