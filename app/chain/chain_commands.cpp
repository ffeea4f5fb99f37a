/*
 * Both quick commands only touch shared state: one copies the slot's summary, the other raises the
 * cancel flag.
 */
#include "app/chain/chain_commands.h"

namespace quandrel_lib {

std::optional<ChainSummary> loaded_chain(const commands::Context& context) {
  return context.state.loaded.summary();
}

commands::Nothing cancel_load(const commands::Context& context) {
  context.state.cancel->store(true, std::memory_order_relaxed);
  return {};
}

}  // namespace quandrel_lib
