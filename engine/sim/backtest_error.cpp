/*
 * Turns a backtest error into its JSON error object and nests that object under an enclosing
 * error's "detail" member.
 */
#include "engine/sim/backtest_error.h"

namespace engine::sim {

platform::json::Value error_object(const BacktestError& error) {
  return platform::json::to_value(error);
}

void set_detail(platform::json::Value& object, const BacktestError& error) {
  object.set("detail", error_object(error));
}

}  // namespace engine::sim
