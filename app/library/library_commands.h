// The strategy library's commands, each a task on the pool for blocking work (they read and
// write strategies.json; app/library/library.h says how):
//   saved_strategies  the library in file order; takes no lock
//   save_strategy     `spec`: the library after the save, sorted by name
//   delete_strategy   `name`: the library after the deletion, in the order it had
// Errors: "library" with "malformed", "io" or "unnamed". Strategies travel in their JSON
// form; the answer is the whole list.
#pragma once

#include <expected>
#include <string>

#include "app/app_error.h"
#include "app/commands/context.h"
#include "app/library/library.h"

namespace quandrel_lib {

std::expected<library::Strategies, AppError> saved_strategies(const commands::Context& context);

std::expected<library::Strategies, AppError> save_strategy(const commands::Context& context,
                                                           engine::types::StrategySpec spec);

std::expected<library::Strategies, AppError> delete_strategy(const commands::Context& context,
                                                             std::string name);

}  // namespace quandrel_lib
