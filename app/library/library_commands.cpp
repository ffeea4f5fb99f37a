/*
 * Exposes the strategy library to the command handler: each command calls the matching method of
 * the library held in the context's state and passes its result through wrapped, which keeps the
 * strategies as they are and turns a library error into an application error.
 */
#include "app/library/library_commands.h"

namespace quandrel_lib {
namespace {

std::expected<library::Strategies, AppError> wrapped(
    std::expected<library::Strategies, library::LibraryError> strategies) {
  // Moving the error into AppError is what makes the page see it nested under the kind "library",
  // its own kind and detail inside.
  if (!strategies) return std::unexpected(AppError(std::move(strategies.error())));
  return std::move(*strategies);
}

}  // namespace

std::expected<library::Strategies, AppError> saved_strategies(const commands::Context& context) {
  return wrapped(context.state.library->list());
}

std::expected<library::Strategies, AppError> save_strategy(const commands::Context& context,
                                                           engine::types::StrategySpec spec) {
  return wrapped(context.state.library->save(std::move(spec)));
}

std::expected<library::Strategies, AppError> delete_strategy(const commands::Context& context,
                                                             std::string name) {
  return wrapped(context.state.library->remove(name));
}

}  // namespace quandrel_lib
