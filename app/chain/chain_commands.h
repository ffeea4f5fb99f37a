// The quick commands of the loaded chain: `loaded_chain` (the summary of the chain loaded,
// or null) and `cancel_load` (asks a running load to stop at its next batch).
//
// cancel_load only sets the state's cancel flag, with one atomic store and no lock (a
// running load holds the load lock), and answers null at once. A load clears the flag
// when it takes the load lock, so a cancel sent while no load runs does not stop the next.
//
// Thread safety: callable from any thread; loaded_chain holds the slot's lock only to copy
// the summary.
#pragma once

#include <optional>

#include "app/chain/chain_summary.h"
#include "app/commands/answer.h"
#include "app/commands/context.h"

namespace quandrel_lib {

std::optional<ChainSummary> loaded_chain(const commands::Context& context);
commands::Nothing cancel_load(const commands::Context& context);

}  // namespace quandrel_lib
